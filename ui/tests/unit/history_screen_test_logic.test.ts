import { describe, expect, it } from "vitest";
import type { HistoryItem } from "../../bridge/types";
import {
  grade_tone,
  history_device_name,
  history_entry_state,
  needs_refresh,
  waiting_count,
  without_scheme,
} from "../../screens/history/history_entry";
import { NEW_REPORT_REFUSAL, history_failure_cause, shown_session_ids } from "../../screens/history/history_failure";
import { read_refresh_answer, refresh_outcome } from "../../screens/history/history_refresh";
import { refresh_way_on } from "../../screens/history/RefreshNote";
import { UiText } from "../../texts";
import {
  MAX_MARKS,
  add_mark,
  build_screen_test_result,
  marks_per_color,
  physical_point,
  pixel_ratio,
  remove_last_mark,
} from "../../screens/screen_test/screen_test";

const NOW = Date.parse("2025-03-01T12:00:00Z");

function item(fields: Partial<HistoryItem> = {}): HistoryItem {
  return {
    sessionId: "s1",
    sentAt: NOW - 1000,
    manufacturer: "LENOVO",
    model: "ThinkPad T14",
    gradeLetter: "B",
    gradeScore: 81,
    claimCode: "K7M2Q9",
    claimUrl: "https://zorvan.app/claim/K7M2Q9",
    claimExpiresAt: "2025-03-08T12:00:00Z",
    certificateUrl: null,
    publicId: null,
    expired: false,
    ...fields,
  };
}

describe("history entry state", () => {
  it.each([
    ["a certificate address, whatever the claim says", { certificateUrl: "https://c/1", expired: true, claimCode: null }, "published"],
    ["a live claim", {}, "waiting"],
    ["the server called it expired", { expired: true }, "expired"],
    ["the claim's time has passed", { claimExpiresAt: "2025-03-01T12:00:00Z" }, "expired"],
    ["a claim time that cannot be read", { claimExpiresAt: "soon" }, "expired"],
    ["no claim code", { claimCode: null }, "expired"],
    ["an empty claim code", { claimCode: "" }, "expired"],
    ["an empty certificate address", { certificateUrl: "" }, "waiting"],
  ] as const)("%s", (_, fields, state) => {
    expect(history_entry_state(item(fields as Partial<HistoryItem>), NOW)).toBe(state);
  });

  it("asks for a refresh while any entry is neither published nor called expired", () => {
    expect(needs_refresh([])).toBe(false);
    expect(needs_refresh([item({ certificateUrl: "https://c" }), item({ expired: true })])).toBe(false);
    // A claim whose time has passed still counts: only the server can call it expired.
    expect(needs_refresh([item({ claimExpiresAt: "2000-01-01T00:00:00Z" })])).toBe(true);
  });

  it("counts the waiting reports whose claim code a clearing would lose, a session listed twice once", () => {
    const list = [
      item({ sessionId: "a" }),
      item({ sessionId: "a" }),
      item({ sessionId: "b" }),
      item({ sessionId: "published", certificateUrl: "https://c/1" }),
      item({ sessionId: "called", expired: true }),
      item({ sessionId: "lapsed", claimExpiresAt: "2025-03-01T11:00:00Z" }),
    ];
    expect(waiting_count(list, NOW)).toBe(2);
    expect(waiting_count([], NOW)).toBe(0);
  });

  it("names the device, strips the scheme and colours the grade", () => {
    expect(history_device_name(item({ manufacturer: "LENOVO", model: "LENOVO_ThinkPad" }))).toBe("LENOVO ThinkPad");
    expect(history_device_name(item({ manufacturer: null, model: "XPS 13" }))).toBe("XPS 13");
    expect(history_device_name(item({ manufacturer: null, model: null }))).toBe("—");
    expect(without_scheme("https://zorvan.app/c/ZV-1")).toBe("zorvan.app/c/ZV-1");
    expect(without_scheme("http://x/y")).toBe("x/y");
    expect(grade_tone("A+", "waiting")).toContain("text-success");
    expect(grade_tone("C", "published")).toContain("text-warning-foreground");
    expect(grade_tone("A", "expired")).toContain("text-muted-foreground");
    expect(grade_tone(null, "published")).toContain("text-muted-foreground");
  });
});

describe("history refresh outcome", () => {
  const PAST = "2025-02-01T12:00:00Z";
  const ids = (items: HistoryItem[]) => items.map((i) => i.sessionId);
  it.each([
    {
      what: "a not-confirmed record the server now holds is settled; a confirmed one never is",
      before: [item({ sessionId: "a", unconfirmed: true }), item({ sessionId: "b" })],
      after: [item({ sessionId: "a" }), item({ sessionId: "b" })],
      settled: ["a"],
      still: 0,
    },
    {
      // The count is of the records the list marks not confirmed: the one whose claim ran out
      // is marked too, and counted apart as one that can no longer be published.
      what: "every record still marked not confirmed is counted, one whose claim ran out as lapsed",
      before: [item({ sessionId: "a", unconfirmed: true }), item({ sessionId: "b", unconfirmed: true, claimExpiresAt: PAST })],
      after: [item({ sessionId: "a", unconfirmed: true }), item({ sessionId: "b", unconfirmed: true, claimExpiresAt: PAST })],
      settled: [],
      still: 2,
      lapsed: 1,
    },
    {
      what: "a record removed meanwhile is not said as settled; one listed twice is said once",
      before: [item({ sessionId: "gone", unconfirmed: true }), item({ sessionId: "t", unconfirmed: true }), item({ sessionId: "t", unconfirmed: true })],
      after: [item({ sessionId: "t" }), item({ sessionId: "t" })],
      settled: ["t"],
      still: 0,
    },
    {
      what: "a session with one record settled and one still waiting is not settled",
      before: [item({ sessionId: "t", unconfirmed: true }), item({ sessionId: "t", unconfirmed: true })],
      after: [item({ sessionId: "t" }), item({ sessionId: "t", unconfirmed: true })],
      settled: [],
      still: 1,
    },
  ])("$what", ({ before, after, settled, still, lapsed = 0 }) => {
    const outcome = refresh_outcome(before, after, NOW);
    expect(ids(outcome.settled)).toEqual(settled);
    expect(outcome.stillUnconfirmed).toBe(still);
    expect(outcome.lapsed).toBe(lapsed);
  });

  it("counts as many records as the list marks not confirmed, and says them so", () => {
    const after = [
      item({ sessionId: "a", unconfirmed: true }),
      item({ sessionId: "b", unconfirmed: true, claimExpiresAt: PAST, claimCode: null }),
      item({ sessionId: "c" }),
    ];
    const outcome = refresh_outcome(after, after, NOW);
    expect(outcome.stillUnconfirmed).toBe(after.filter((i) => i.unconfirmed).length);
    const said = UiText.history.refreshStillUnconfirmed(outcome.stillUnconfirmed, outcome.lapsed);
    expect(said).toBe(
      "۲ گزارش هنوز تأییدنشده‌اند: مهلت کد گواهی یکی از آن‌ها تمام شده و دیگر منتشر نمی‌شود؛ کد گواهی گزارش دیگر را نگه دارید و کمی بعد دوباره به‌روزرسانی کنید.",
    );
    expect(UiText.history.refreshStillUnconfirmed(1, 0)).toMatch(/^یک گزارش هنوز تأییدنشده است: .*نگه دارید/);
    expect(UiText.history.refreshStillUnconfirmed(1, 1)).not.toContain("نگه دارید");
  });

  // Each count's verb agrees with it: one report "نمی‌شود", more "نمی‌شوند"; one kept code is
  // "the other report's", more are counted.
  it.each([
    [3, 1, "مهلت کد گواهی یکی از آن‌ها تمام شده و دیگر منتشر نمی‌شود؛ کد گواهی ۲ گزارش دیگر را نگه دارید"],
    [3, 2, "مهلت کد گواهی ۲ گزارش از آن‌ها تمام شده و دیگر منتشر نمی‌شوند؛ کد گواهی گزارش دیگر را نگه دارید"],
    [5, 2, "مهلت کد گواهی ۲ گزارش از آن‌ها تمام شده و دیگر منتشر نمی‌شوند؛ کد گواهی ۳ گزارش دیگر را نگه دارید"],
    [2, 2, "و مهلت کد گواهی‌شان تمام شده است؛ دیگر منتشر نمی‌شوند."],
  ])("%i still marked, %i of them lapsed: the verbs agree with their counts", (n, lapsed, part) => {
    const said = UiText.history.refreshStillUnconfirmed(n, lapsed);
    expect(said).toContain(part);
    expect(said).not.toMatch(/۱ گزارش/);
  });
});

describe("refresh answer", () => {
  const list = [item()];
  it.each([
    ["the list with its counts", { list, asked: 1, unanswered: 0 }, { list, asked: 1, unanswered: 0 }],
    ["every question unanswered", { list, asked: 3, unanswered: 3 }, { list, asked: 3, unanswered: 3 }],
    // The shape of before: a bare list would pass off a refresh that asked nothing as done.
    ["a bare list", list, null],
    ["no counts", { list }, null],
    ["more unanswered than asked", { list, asked: 1, unanswered: 2 }, null],
    ["a count that is not a whole number", { list, asked: 1.5, unanswered: 0 }, null],
    ["a negative count", { list, asked: -1, unanswered: -1 }, null],
    ["null", null, null],
  ] as const)("%s", (_, answer, read) => {
    expect(read_refresh_answer(answer)).toEqual(read);
  });
});

describe("a failed refresh's way on", () => {
  const at = "/home/seller/.local/share/app.zorvan.desktop";
  it.each([
    // A read refused to this user: reading again cannot help; the way on is the file's permissions.
    [`history.json could not be read: Permission denied (os error 13); the file is at ${at}/history.json`, `${UiText.history.denied} ${UiText.history.refreshDeniedWayOn}`],
    [`app.zorvan.desktop could not be opened: Operation not permitted (os error 1); the folder is at ${at}`, `${UiText.history.denied} ${UiText.history.refreshDeniedWayOn}`],
    // A write refused: the way on is the folder's permissions, not the file's.
    [`history.json could not be written: the system does not let this user write there: Permission denied (os error 13); the folder is at ${at}`, UiText.history.writeRefused],
    ["history.json is busy with another change; try again in a moment", UiText.history.busy],
    ["no data folder", UiText.history.refreshWayOn],
  ])("%s", (reason, wayOn) => {
    expect(refresh_way_on(reason)).toBe(wayOn);
  });
});

describe("history refusals", () => {
  // The program's texts, as its history commands fail with them.
  it.each([
    ["history.json is locked by another process (another copy of the program, or another program holding history.json.lock)", "inUse"],
    ["history.json is busy with another change; try again in a moment", "busy"],
    ["history.json could not be read: Resource temporarily unavailable (os error 11)", "lease"],
    ["history.json.lock could not be opened: Resource temporarily unavailable (os error 11)", "lease"],
    ["history.json changed while it was read", "changing"],
    ["history.json could not be read whole", "readCut"],
    ["history.json was changed moments ago and does not read as a history yet", "changing"],
    ["history.json does not read as a history yet", "notReadYet"],
    ["history.json is a link; it does not read as a list of sent reports and is kept as it stands: nothing was deleted", "notAList"],
    [NEW_REPORT_REFUSAL, "newReport"],
    ["history.json could not be read: Input/output error (os error 5)", "other"],
    ["history.json could not be read: Resource temporarily unavailable (os error 110)", "other"],
    ["history.json could not be read: Permission denied (os error 13); the file is at /home/u/.local/share/app.zorvan.desktop/history.json", "denied"],
    ["history.json.lock could not be opened: Operation not permitted (os error 1)", "denied"],
    ["history.json could not be read: Input/output error (os error 10)", "other"],
    ["", "other"],
  ] as const)("%j is %s", (reason, cause) => {
    expect(history_failure_cause(reason)).toBe(cause);
  });

  it("names every session of the shown list once, in list order", () => {
    expect(shown_session_ids([item({ sessionId: "b" }), item({ sessionId: "a" }), item({ sessionId: "b" })])).toEqual(["b", "a"]);
    expect(shown_session_ids([])).toEqual([]);
  });
});

describe("screen test", () => {
  it("places a click in physical pixels", () => {
    expect(physical_point(100.4, 50.2, 1.25)).toEqual({ x: 126, y: 63 });
    expect(pixel_ratio(undefined)).toBe(1);
    expect(pixel_ratio(0)).toBe(1);
    expect(pixel_ratio(2)).toBe(2);
  });

  it("keeps at most 100 marks and removes the last one of a colour", () => {
    let marks = Array.from({ length: MAX_MARKS - 1 }, (_, i) => ({ x: i, y: 0, color: "black" }));
    marks = add_mark(marks, { x: 1, y: 1, color: "white" });
    expect(marks).toHaveLength(100);
    expect(add_mark(marks, { x: 2, y: 2, color: "white" })).toHaveLength(100);
    const without = remove_last_mark([{ x: 1, y: 1, color: "white" }, { x: 2, y: 2, color: "black" }, { x: 3, y: 3, color: "white" }], "white");
    expect(without).toEqual([{ x: 1, y: 1, color: "white" }, { x: 2, y: 2, color: "black" }]);
    expect(remove_last_mark(without, "red")).toEqual(without);
    expect(marks_per_color(without)).toEqual([["black", 1], ["white", 1]]);
  });

  it("builds the record with the screen in physical pixels and all six colours", () => {
    const record = build_screen_test_result([], { width: 1536, height: 864 }, 1.25, 41249.6);
    expect(record).toEqual({
      version: 1,
      screen: { width: 1920, height: 1080 },
      colors: ["black", "white", "red", "green", "blue", "gray"],
      defects: [],
      durationMs: 41250,
    });
    expect(Object.keys(record)).toEqual(["version", "screen", "colors", "defects", "durationMs"]);
  });
});
