// Holds the page's ScanReport type to what the program always writes, at compile time. The
// program writes every key of every record (an absent value as null), and a section's reason
// only when it has one. The check against the program's reports (check_page_type.cmake) types
// real reports as ScanReport, which catches a type stricter than the reports but not a key made
// optional: a report that has the key still fits. A key the page may find missing would let a
// reader take it for absent when the program never leaves it out, so none may be optional.
import type { Section, ScanReport } from "./scan_report";

// Whether the key may be left out of T: optional, or typed to take undefined (or any).
type Omittable<T, K extends keyof T> = {} extends Pick<T, K> ? true : undefined extends T[K] ? true : false;

type Join<Path extends string, K extends string> = Path extends "" ? K : `${Path}.${K}`;

// The keys of T, and of every record below it (array entries and nullable records included),
// that may be left out, each named by its path ("cpu.cores", "storage[].smart.mediaErrors"),
// less a section's reason.
type OmittableKeys<T, Path extends string = ""> = T extends readonly (infer Entry)[]
  ? OmittableKeys<Entry, `${Path}[]`>
  : T extends object
    ? {
        [K in keyof T & string]-?:
          | (Omittable<T, K> extends true ? (K extends "reason" ? (T extends Section ? never : Join<Path, K>) : Join<Path, K>) : never)
          | OmittableKeys<NonNullable<T[K]>, Join<Path, K>>;
      }[keyof T & string]
    : never;

type Holds<Verdict extends true> = Verdict;

/** Fails to compile, naming the key, where ScanReport lets a key the program always writes be left out. */
export type ScanReportLeavesNothingOut = Holds<[OmittableKeys<ScanReport>] extends [never] ? true : OmittableKeys<ScanReport>>;
