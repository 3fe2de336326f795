// Binds the page's reading of the history's refusals to the program's texts: every text the
// program's header declares must get the meaning this table gives it, so a text changed at either
// end, or a new one the page was not told about, fails here.
import { readFileSync } from "node:fs";
import { describe, expect, it } from "vitest";
import { REFUSAL_TEXTS, history_failure_cause, type HistoryFailureCause } from "../../screens/history/history_failure";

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
    expect(names.sort()).toEqual(expect.arrayContaining(Object.keys(MEANING).sort()));
  });

  it("are exactly the texts the page looks for", () => {
    expect(REFUSAL_TEXTS.map(([text]) => text).sort()).toEqual(texts.map(([, text]) => text).sort());
  });

  it.each(texts)("%s means what the page says for it", (name, text) => {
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
