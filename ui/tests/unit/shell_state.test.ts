import { describe, expect, it } from "vitest";
import type { ScreenTestResult, SubmitResult } from "../../bridge/types";
import { failure_routes } from "../../app/failure_routes";
import * as T from "../../app/shell_state";
import { active_step, hides_step_bar, is_busy_view, reachable_steps, VIEW_NAMES, type UiView } from "../../app/views";
import { RESTART_WATCH_MS, watches_for_record } from "../../app/use_shell";
import { scan } from "../fixtures/scan_report.mjs";

const pending = Promise.resolve(scan());
const submitted: SubmitResult = {
  claimCode: "K7M2Q9",
  claimUrl: "https://s/claim",
  claimExpiresAt: "2025-03-20T14:30:00Z",
  gradeLetter: "A",
  gradeScore: 88,
  gradePartial: false,
  viaProxy: false,
  historyError: null,
};
const test_record = (marks = 0): ScreenTestResult => ({
  version: 1,
  screen: { width: 1920, height: 1080 },
  colors: ["black", "white", "red", "green", "blue", "gray"],
  defects: Array.from({ length: marks }, (_, i) => ({ x: i, y: i, color: "black" })),
  durationMs: 30000,
});

/** The state after a finished scan and a successful send. */
function after_send(): T.ShellState {
  let s = T.start_scan(T.initial_shell_state, pending);
  s = T.scan_finished(s, scan());
  s = T.send_started(s);
  return T.send_succeeded(s, submitted);
}

describe("main flow", () => {
  it("walks welcome → scanning → summary → sending → done and keeps what home must not lose", () => {
    let s = T.start_scan(T.initial_shell_state, pending);
    expect(s.view).toEqual({ name: "scanning", scan: pending });
    const report = scan();
    s = T.scan_finished(s, report);
    expect(s.view).toEqual({ name: "summary" });
    expect(s.payload).toBe(report);
    s = T.send_succeeded(T.send_started(s), submitted);
    expect(s.view).toEqual({ name: "done", submitted });
    s = T.go_home(T.set_drawer(s, true));
    expect(s.view.name).toBe("welcome");
    expect(s.drawerOpen).toBe(false);
    expect(s.payload).toBe(report);
    expect(s.submitted).toBe(submitted);
    expect(T.select_step(s, 0).view).toEqual({ name: "summary" });
    expect(T.select_step(s, 2).view).toEqual({ name: "done", submitted });
  });

  it("a new check forgets the claim, the kept test and the drive state but keeps the payload until the scan answers", () => {
    let s = after_send();
    s = { ...s, screenTest: { test: test_record(), sent: "sent", report: submitted }, driveAccess: "granted" };
    const next = T.start_scan(s, pending);
    expect(next.submitted).toBeNull();
    expect(next.screenTest).toBeNull();
    expect(next.driveAccess).toBeNull();
    expect(next.payload).toBe(s.payload);
  });

  it("a failed scan is kind scan whatever the rejection; a failed send keeps a CommandFailure and wraps anything else", () => {
    const s = T.initial_shell_state;
    expect(T.scan_failed(s, "Zorvan must run inside its app").view).toEqual({
      name: "failure",
      failure: { kind: "scan", detail: "Zorvan must run inside its app", report: null },
    });
    expect(T.scan_failed(s, { kind: "network", detail: "x", report: null }).view).toMatchObject({ failure: { kind: "scan", detail: "x" } });
    const refused = { kind: "rejected", detail: "schema", report: "ref-123456789" };
    expect(T.send_failed(s, refused).view).toEqual({ name: "failure", failure: refused });
    expect(T.send_failed(s, new Error("task 3 panicked")).view).toEqual({
      name: "failure",
      failure: { kind: "server", detail: "task 3 panicked", report: null },
    });
  });

  it("the drive-access answer after a scan sets locked or none, and is dropped once another scan replaced the payload", () => {
    const first = scan();
    let s = T.scan_finished(T.start_scan(T.initial_shell_state, pending), first);
    expect(T.storage_access_known(s, first, "locked").driveAccess).toBe("locked");
    expect(T.storage_access_known({ ...s, driveAccess: "locked" }, first, "open").driveAccess).toBeNull();
    s = T.scan_finished(s, scan());
    expect(T.storage_access_known(s, first, "locked").driveAccess).toBeNull();
  });

  it.each([
    ["granted", "reading"],
    ["unreadable", "reading"],
    ["declined", "declined"],
    ["failed", "failed"],
  ] as const)("unlock answer %s moves asking to %s", (answer, next) => {
    const s = T.drive_access_asking(T.initial_shell_state);
    expect(T.drive_unlock_answered(s, answer).driveAccess).toBe(next);
  });

  it("the rescan after drive access replaces the payload; answers that arrive after a new check are dropped", () => {
    let s = T.scan_finished(T.initial_shell_state, scan());
    s = T.drive_unlock_answered(T.drive_access_asking(s), "unreadable");
    const elevated = scan({ app: { version: "0.3.4", buildHash: "h", elevated: true } });
    const done = T.drive_rescan_finished(s, elevated, "unreadable");
    expect(done.payload).toBe(elevated);
    expect(done.driveAccess).toBe("unreadable");
    expect(T.drive_rescan_failed(s).driveAccess).toBe("failed");
    expect(T.drive_rescan_failed(s).payload).toBe(s.payload);

    const restarted = T.start_scan(s, pending);
    expect(T.drive_rescan_finished(restarted, elevated, "granted")).toBe(restarted);
    expect(T.drive_unlock_answered(T.start_scan(T.drive_access_asking(s), pending), "granted").driveAccess).toBeNull();
  });
  it("an upload without an answer shows its claim to keep, is no done screen, and sends no kept test", () => {
    const t = test_record();
    let s = T.scan_finished(T.start_scan(T.initial_shell_state, pending), scan());
    s = T.screen_test_finished(T.open_screen_test(s, "summary"), t).state;
    const maybe: SubmitResult = { ...submitted, gradeLetter: null, gradeScore: null, unconfirmed: true, sessionId: "s1" };
    s = T.send_succeeded(T.send_started(s), maybe);
    expect(s.view).toEqual({ name: "maybeSent", submitted: maybe });
    expect(active_step(s.view)).toBe(1);
    // Not a claim the done screen shows, and the kept test still waits for a report the server holds.
    expect(s.submitted).toBeNull();
    expect(s.screenTest).toEqual({ test: t, sent: "pending", report: null });
    // Once the server says it holds it, the done screen follows and the test goes with it.
    const held: SubmitResult = { ...maybe, unconfirmed: false };
    s = T.send_succeeded(s, held);
    expect(s.view).toEqual({ name: "done", submitted: held });
    expect(s.screenTest).toEqual({ test: t, sent: "sending", report: held });
  });
});

describe("history count", () => {
  it("offers the history unless the list is known to be empty: an unreadable list is not an empty one", () => {
    const s = T.initial_shell_state;
    expect(T.offers_history(s)).toBe(false);
    expect(T.offers_history(T.history_counted(s, [{}, {}]))).toBe(true);
    expect(T.offers_history(T.history_counted(s, []))).toBe(false);
    expect(T.offers_history(T.history_unreadable(T.history_counted(s, [{}])))).toBe(true);
    expect(T.offers_history(T.set_history_count(s, null))).toBe(true);
  });

  it("offers the history while copies set aside are there, even with an empty list; a bad answer counts none", () => {
    const empty = T.history_counted(T.initial_shell_state, []);
    const cases: [unknown, boolean][] = [
      [{ folder: "/d", copies: ["history.json.invalid.1"] }, true],
      [{ folder: "/d", copies: ["history.json.invalid.2", "history.json.invalid.9"] }, true],
      [{ folder: "/d", copies: [] }, false],
      [{ folder: "/d", copies: [""] }, false],
      [{ folder: "/d", copies: "history.json.invalid.1" }, false],
      [null, false],
    ];
    for (const [answer, offered] of cases) expect(T.offers_history(T.copies_counted(empty, answer)), JSON.stringify(answer)).toBe(offered);
    // The copies gone again: the empty list is not offered.
    const gone = T.copies_counted(T.copies_counted(empty, cases[0][0]), { folder: "/d", copies: [] });
    expect(T.offers_history(gone)).toBe(false);
  });

  it("after a reload the start screen watches for a cut send's record only while none is known and a send can still run", () => {
    const t0 = 1_000_000;
    expect(watches_for_record(true, t0, t0 + 1000, 0)).toBe(true);
    expect(watches_for_record(true, t0, t0 + RESTART_WATCH_MS - 1, 0)).toBe(true);
    expect(watches_for_record(true, t0, t0 + RESTART_WATCH_MS, 0)).toBe(false);
    expect(watches_for_record(true, t0, t0 + 1000, 1)).toBe(false);
    expect(watches_for_record(true, t0, t0 + 1000, null)).toBe(false);
    expect(watches_for_record(false, t0, t0 + 1000, 0)).toBe(false);
  });
});

describe("screen test hand-over", () => {
  it("a test from the summary waits as pending; from the done screen it goes out at once", () => {
    const t = test_record(2);
    let s = T.open_screen_test(T.scan_finished(T.initial_shell_state, scan()), "summary");
    const fromSummary = T.screen_test_finished(s, t);
    expect(fromSummary.send).toBeNull();
    expect(fromSummary.state.screenTest).toEqual({ test: t, sent: "pending", report: null });
    expect(fromSummary.state.view).toEqual({ name: "summary" });

    s = T.open_screen_test(after_send(), "done");
    const fromDone = T.screen_test_finished(s, t);
    expect(fromDone.send).toBe(t);
    expect(fromDone.state.view).toEqual({ name: "done", submitted });
    expect(T.screen_test_cancelled(s).view).toEqual({ name: "done", submitted });
  });

  it("from the done screen without a claim the test falls back to the summary", () => {
    const s = T.open_screen_test(T.scan_finished(T.initial_shell_state, scan()), "done");
    expect(T.screen_test_finished(s, test_record()).send).toBeNull();
    expect(T.screen_test_cancelled(s).view).toEqual({ name: "summary" });
  });

  // A closed session, a refused test and an outdated program end the test, each in its own words;
  // a failed connection is offered again with a word on the connection, and the server's own
  // errors (an HTTP 500, an answer the program refused, too many tries, a failed task) without one.
  it.each([
    [{ kind: "expired", detail: "", report: null }, "closed"],
    [{ kind: "rejected", detail: "invalid screen test", report: "r-1" }, "rejected"],
    [{ kind: "upgrade", detail: "426", report: null }, "upgrade"],
    [{ kind: "network", detail: "", report: null }, "failed"],
    // It went out whole and the answer was lost: it may be on the certificate.
    [{ kind: "network", detail: "", report: null, answerLost: true }, "lost"],
    [{ kind: "server", detail: "", report: null, answerLost: true }, "lost"],
    [{ kind: "server", detail: "boom (internal, HTTP 500)", report: null }, "serverFailed"],
    [{ kind: "server", detail: "unexpected server response (HTTP 500): <html>", report: null }, "serverFailed"],
    [{ kind: "badAnswer", detail: "unexpected server response (HTTP 200): trailing characters", report: null }, "serverFailed"],
    [{ kind: "rateLimited", detail: "429", report: null }, "serverFailed"],
    ["task 7 panicked with message boom", "serverFailed"],
  ] as const)("a refusal %j ends as %s", (error, outcome) => {
    expect(T.screen_test_refusal(error)).toBe(outcome);
  });

  it("an upload outcome only touches the test and the report it was about", () => {
    const t = test_record();
    const s = T.screen_test_sending(after_send(), t, submitted);
    expect(T.screen_test_outcome(s, t, submitted, "sent").screenTest).toEqual({ test: t, sent: "sent", report: submitted });
    const dropped = T.clear_screen_test(s);
    expect(T.screen_test_outcome(dropped, t, submitted, "sent").screenTest).toBeNull();
  });

  it("a kept test goes out with every new report; the done screen shows only what its own report's server did", () => {
    const t = test_record(1);
    const second: SubmitResult = { ...submitted, claimCode: "W4N8P3" };
    // Added to the first report, refused for it.
    let s = T.screen_test_outcome(T.screen_test_sending(after_send(), t, submitted), t, submitted, "rejected");
    expect(T.screen_test_for(s, submitted)?.sent).toBe("rejected");

    // Back on the summary the test is still shown as going with the report; the next report
    // starts with it not yet sent for it, and sends it.
    s = T.send_started(T.show_view(s, { name: "summary" }));
    const failedSend = T.send_failed(s, { kind: "network", detail: "", report: null });
    expect(T.screen_test_for(failedSend, submitted)?.sent).toBe("rejected");
    s = T.send_succeeded(s, second);
    expect(s.screenTest).toEqual({ test: t, sent: "sending", report: second });
    expect(T.screen_test_for(s, second)?.sent).toBe("sending");
    expect(T.screen_test_for(s, submitted)).toBeNull();

    // A late answer about the first report does not speak for the second.
    expect(T.screen_test_outcome(s, t, submitted, "sent")).toBe(s);
    expect(T.screen_test_outcome(s, t, second, "sent").screenTest?.sent).toBe("sent");

    // Without a kept test a report has none; a test kept from the summary shows on no done screen.
    expect(T.send_succeeded(T.clear_screen_test(s), second).screenTest).toBeNull();
    const kept = T.screen_test_finished(T.open_screen_test(s, "summary"), t).state;
    expect(kept.screenTest).toEqual({ test: t, sent: "pending", report: null });
    expect(T.screen_test_for(kept, second)).toBeNull();
  });
});

describe("pickup check and battery care", () => {
  it("pairing keeps the target, the drive step is remembered once shown, failures keep their flow", () => {
    const target = { publicId: "8F3KQ2WX9", model: null, testedAt: "2025-03-01T09:15:00Z" };
    let s = T.pickup_paired(T.start_pickup_check(T.initial_shell_state), target);
    expect(s.pickupTarget).toBe(target);
    s = T.pickup_access_shown(s);
    expect(s.askedDrives).toBe(true);
    expect(s.view.name).toBe("checkAccess");
    s = T.start_pickup_check(s);
    expect(s.pickupTarget).toBeNull();
    expect(s.askedDrives).toBe(true);
    expect(T.pickup_failed(s, "scan failed: x").view).toEqual({
      name: "failure",
      flow: "check",
      failure: { kind: "scan", detail: "scan failed: x", report: null },
    });
  });

  it("a care scan shows its own report and fails with flow care", () => {
    const report = scan();
    const s = T.care_scanned(T.care_scanning(T.initial_shell_state, pending), report);
    expect(s.view).toEqual({ name: "care", payload: report });
    expect(s.payload).toBeNull();
    expect(T.care_failed(s, "x").view).toEqual({ name: "failure", flow: "care", failure: { kind: "scan", detail: "x", report: null } });
  });
});

describe("frame controls by view", () => {
  const v = (view: UiView) => view;
  it("busy views, the step bar and the active step", () => {
    const busy = VIEW_NAMES.filter((name) => is_busy_view({ name }));
    expect(busy).toEqual(["scanning", "sending", "checkScanning", "checkSending", "careScanning"]);
    const failure = { kind: "scan", detail: "", report: null };
    expect(hides_step_bar(v({ name: "failure", failure }))).toBe(false);
    expect(hides_step_bar(v({ name: "failure", failure, flow: "care" }))).toBe(true);
    for (const name of ["history", "cooling", "checkCode", "checkResult", "care", "careScanning"] as const) {
      expect(hides_step_bar({ name } as UiView)).toBe(true);
    }
    expect(active_step({ name: "done", submitted })).toBe(2);
    expect(active_step({ name: "screenTest", from: "done" })).toBe(2);
    expect(active_step({ name: "screenTest", from: "summary" })).toBe(0);
    expect(active_step({ name: "failure", failure })).toBe(1);
    expect(active_step({ name: "sending" })).toBe(1);
    expect(reachable_steps({ name: "welcome" }, true, true)).toEqual([0, 2]);
    expect(reachable_steps({ name: "sending" }, true, true)).toEqual([]);
    expect(reachable_steps({ name: "failure", failure }, false, false)).toEqual([]);
  });
});

describe("failure routes", () => {
  it.each([
    ["check", "expired", false, "start_pickup_check"],
    ["check", "badCode", false, "start_pickup_check"],
    ["check", "scan", false, "begin_pickup_scan"],
    ["check", "network", false, "submit_pickup_check"],
    ["care", "scan", false, "start_battery_care"],
    [undefined, "scan", false, "start_scan"],
    [undefined, "network", true, "send_report"],
  ] as const)("flow %s, kind %s: retry → %s", (flow, kind, hasPayload, retry) => {
    expect(failure_routes(flow, kind, hasPayload).retry).toBe(retry);
  });

  it("only the main flow goes back to a result", () => {
    expect(failure_routes(undefined, "network", true)).toMatchObject({ back: "show_summary", hasResult: true, rescan: "start_scan" });
    expect(failure_routes(undefined, "scan", false)).toMatchObject({ back: "go_home", hasResult: false });
    expect(failure_routes("check", "rejected", false)).toMatchObject({ back: "go_home", hasResult: false, rescan: "begin_pickup_scan" });
  });
});
