// The local preview report of a scan: what the summary shows before anything is sent.
import { authenticity_checks, type AuthenticityCheck } from "./authenticity";
import { battery_health, type BatteryHealth } from "./battery";
import { summarize_drives, type DriveSummary } from "./drives";
import { compute_grade, type GradeResult } from "./grade";
import { identify_device, type DeviceIdentity } from "./identity";
import { clean_serial } from "./serial";
import { summarize_specs, type SpecsSummary } from "./specs";
import type { ScanReport } from "./scan_report";

export interface LocalReport {
  scoringVersion: 2;
  grade: GradeResult;
  identity: {
    manufacturer: string | null;
    model: string | null;
    strength: "strong" | "weak";
    biosSerial: string | null;
    boardSerial: string | null;
    smbiosUuid: string | null;
  };
  battery: BatteryHealth;
  storage: DriveSummary[];
  specs: SpecsSummary;
  authenticity: AuthenticityCheck[];
}

export interface LocalPreview {
  report: LocalReport;
  identifiable: boolean;
}

export function build_report(scan: ScanReport, identity: DeviceIdentity): LocalReport {
  const battery: BatteryHealth = { ...battery_health(scan.battery), serial: clean_serial(scan.battery.serial) };
  const storage = summarize_drives(scan.storage);
  return {
    scoringVersion: 2,
    grade: compute_grade(battery, storage),
    identity: {
      manufacturer: scan.identity.manufacturer ?? null,
      model: scan.identity.model ?? null,
      strength: identity.strength,
      biosSerial: clean_serial(scan.identity.biosSerial),
      boardSerial: clean_serial(scan.identity.boardSerial),
      smbiosUuid: clean_serial(scan.identity.smbiosUuid),
    },
    battery,
    storage,
    specs: summarize_specs(scan),
    authenticity: authenticity_checks(scan),
  };
}

export function build_local_report(scan: ScanReport): LocalPreview {
  const identity = identify_device(scan);
  return {
    report: build_report(scan, identity ?? { strength: "weak", parts: [] }),
    identifiable: identity !== null,
  };
}
