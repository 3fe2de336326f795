// Binds the page's reading of the history's refusals to the program's texts: every text the
// program's header declares must get the meaning these tables give it, so a text changed at either
// end, or a new one the page was not told about, fails here.
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { REFUSAL_TEXTS, history_failure_cause, type HistoryFailureCause } from "../../screens/history/history_failure";
import { not_kept_cause, type NotKeptCause } from "../../screens/send/not_kept_cause";

const HEADER = new URL("../../../src/app/history/history_refusals.hpp", import.meta.url);

/** What each declared text means for the person. */
const MEANING: Record<string, HistoryFailureCause> = {
  kLockedByAnotherProcess: "inUse",
  kBusyInThisProgram: "busy",
  kChangedMomentsAgo: "changing",
  kNotAHistoryYet: "notReadYet",
  kChangedWhileRead: "changing",
  kNotReadWhole: "readCut",
  kKeptAsItStands: "notAList",
  kLeaseErrorCode: "lease",
  kDeniedErrorCode: "denied",
  kNotPermittedErrorCode: "denied",
  kFileIsAt: "denied",
  kFolderIsAt: "denied",
  kWriteRefused: "writeRefused",
  kUnshownReportText: "newReport",
};

/** The texts only a report's record that was not kept is read for (the done screen), and what each means. */
const NOT_KEPT_MEANING: Record<string, NotKeptCause> = {
  kDiskFullErrorCode: "diskFull",
};

/** Every `inline constexpr std::string_view kName = "...";` of the header, its value unescaped. */
function declared_texts(source: string): Array<[string, string]> {
  const declaration = /inline\s+constexpr\s+std::string_view\s+(k\w+)\s*=\s*((?:"(?:[^"\\]|\\.)*"\s*)+);/g;
  return [...source.matchAll(declaration)].map(([, name, literals]) => [
    name,
    [...literals.matchAll(/"((?:[^"\\]|\\.)*)"/g)].map(([, body]) => JSON.parse(`"${body}"`) as string).join(""),
  ]);
}

describe("the program's history refusals", () => {
  const texts = declared_texts(readFileSync(HEADER, "utf8"));

  it("are found in the header, each once, and the table names no text the header lost", () => {
    const names = texts.map(([name]) => name);
    expect(new Set(names).size).toBe(names.length);
    const known = [...Object.keys(MEANING), ...Object.keys(NOT_KEPT_MEANING)];
    expect(names.sort()).toEqual(expect.arrayContaining(known.sort()));
  });

  it("are exactly the texts the page looks for", () => {
    const refusals = texts.filter(([name]) => !(name in NOT_KEPT_MEANING));
    expect(REFUSAL_TEXTS.map(([text]) => text).sort()).toEqual(refusals.map(([, text]) => text).sort());
  });

  it.each(texts)("%s means what the page says for it", (name, text) => {
    if (name in NOT_KEPT_MEANING) {
      // The system's words for why the record's new copy could not be written end with it.
      const reason = `history.json.tmp could not be written: No space left on device ${text}`;
      expect(not_kept_cause(reason)).toBe(NOT_KEPT_MEANING[name]);
      return;
    }
    expect(Object.keys(MEANING), `${name} is a text the page does not know: give it a meaning`).toContain(name);
    // Texts that start with a space or ";" follow the file's name (and what it is), as the
    // program writes them; the lease's code ends the system's message.
    const reason = text.startsWith(" ")
      ? `history.json${text}`
      : text.startsWith(";")
        ? `history.json is a link${text}`
        : text.startsWith("(")
          ? `history.json.lock could not be opened: Resource temporarily unavailable ${text}`
          : text;
    expect(history_failure_cause(reason)).toBe(MEANING[name]);
  });

  it("reads values split over lines and adjacent literals", () => {
    const source = `inline constexpr std::string_view kA = " one";
inline constexpr std::string_view kB =
    "two \\"quoted\\" " "and joined";`;
    expect(declared_texts(source)).toEqual([
      ["kA", " one"],
      ["kB", 'two "quoted" and joined'],
    ]);
  });
});
