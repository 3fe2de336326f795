// The state that outlives a single screen, and every change of it as a pure function. The root
// (AppShell) runs the commands and feeds their answers through these functions, so each step of
// the four flows can be checked without a browser.
import { answer_lost, error_text, is_command_failure, to_failure, type CommandFailure } from "../bridge/failure";
import type {
  AppInfo,
  CheckResult,
  PairedTarget,
  ScreenTestResult,
  StorageAccess,
  SubmitResult,
  UnlockAnswer,
} from "../bridge/types";
import type { ScanReport } from "../scoring/scan_report";
import type { UiView } from "./views";
import { history_copies } from "../screens/history/history_copies";

export type DriveAccessState = "locked" | "asking" | "reading" | "granted" | "unreadable" | "declined" | "failed";

/**
 * Where the kept screen test stands for the report it was sent for. Of the refused ones only
 * "failed" (the connection), "lost" (it went out whole and the server's answer was lost) and
 * "serverFailed" (the server's own error) are offered again: "closed" (the session takes no more
 * tests), "rejected" (the server will not take this test) and "upgrade" (this version of the
 * program is no longer served) end it.
 */
export type ScreenTestSending = "pending" | "sending" | "sent" | ScreenTestRefusal;
export type ScreenTestRefusal = "failed" | "lost" | "serverFailed" | "closed" | "rejected" | "upgrade";

/**
 * The kept screen test. It goes out with every report sent while it is kept, so `sent` and
 * `report` tell how it went for one report only: `report` is the claim it was last sent for
 * (null while it waits for the next report, `sent` then "pending"). A done screen shows the
 * test's outcome only for its own claim.
 */
export interface ScreenTestState {
  test: ScreenTestResult;
  sent: ScreenTestSending;
  report: SubmitResult | null;
}

export interface ShellState {
  appInfo: AppInfo | null;
  view: UiView;
  /** The last scan of the main flow; only a finished main scan or the drive-health rescan replaces it. */
  payload: ScanReport | null;
  drawerOpen: boolean;
  submitted: SubmitResult | null;
  /**
   * How many reports the history holds: 0 until the first count, null when the list could not be
   * read. An unknown count is not an empty history: the way to the list stays, where it says why.
   */
  historyCount: number | null;
  /**
   * How many copies of the list's file set aside stand in the data folder. They may hold claim
   * codes, so while any is there the way to the list stays, where they are named.
   */
  keptCopies: number;
  screenTest: ScreenTestState | null;
  driveAccess: DriveAccessState | null;
  /** The pickup flow has shown its drive step in this run; it is never shown again. */
  askedDrives: boolean;
  pickupTarget: PairedTarget | null;
}

export const initial_shell_state: ShellState = {
  appInfo: null,
  view: { name: "welcome" },
  payload: null,
  drawerOpen: false,
  submitted: null,
  historyCount: 0,
  keptCopies: 0,
  screenTest: null,
  driveAccess: null,
  askedDrives: false,
  pickupTarget: null,
};

type Step = (state: ShellState) => ShellState;

const show = (view: UiView): Step => (s) => ({ ...s, view });

export function show_view(s: ShellState, view: UiView): ShellState {
  return show(view)(s);
}

export function app_info_known(s: ShellState, appInfo: AppInfo | null): ShellState {
  return { ...s, appInfo };
}

export function history_counted(s: ShellState, items: unknown): ShellState {
  return { ...s, historyCount: Array.isArray(items) ? items.length : 0 };
}

/** The history could not be read: its count is unknown, not zero. */
export function history_unreadable(s: ShellState): ShellState {
  return { ...s, historyCount: null };
}

export function set_history_count(s: ShellState, historyCount: number | null): ShellState {
  return { ...s, historyCount };
}

export function copies_counted(s: ShellState, answer: unknown): ShellState {
  return { ...s, keptCopies: history_copies(answer).copies.length };
}

/**
 * The start screen offers the history unless it is known to be empty and no copy set aside is
 * there to be found from it.
 */
export function offers_history(s: Pick<ShellState, "historyCount" | "keptCopies">): boolean {
  return s.historyCount !== 0 || s.keptCopies > 0;
}

export function set_drawer(s: ShellState, drawerOpen: boolean): ShellState {
  return { ...s, drawerOpen };
}

/**
 * Home keeps the scan, the claim and the kept test, so the step bar still offers them. The
 * payload drawer, which the title bar's home button stands above, closes: it belongs to the screen left.
 */
export function go_home(s: ShellState): ShellState {
  return { ...show({ name: "welcome" })(s), drawerOpen: false };
}

// ---- main flow ----

/** A new check: the last claim, the kept screen test and the drive-access state are forgotten. */
export function start_scan(s: ShellState, scan: Promise<ScanReport>): ShellState {
  return { ...s, submitted: null, screenTest: null, driveAccess: null, view: { name: "scanning", scan } };
}

export function scan_finished(s: ShellState, report: ScanReport): ShellState {
  return { ...s, payload: report, view: { name: "summary" } };
}

/**
 * The drive-access answer that follows a finished main scan. It belongs to that scan: once
 * another scan has replaced the payload, or the user has begun the drive reading, it is dropped.
 */
export function storage_access_known(s: ShellState, report: ScanReport, answer: StorageAccess): ShellState {
  if (s.payload !== report || (s.driveAccess !== null && s.driveAccess !== "locked")) return s;
  return { ...s, driveAccess: answer === "locked" ? "locked" : null };
}

/** A failed scan is always of kind "scan", whatever the rejection looked like. */
function scan_failure(error: unknown): CommandFailure {
  return { kind: "scan", detail: error_text(error), report: null };
}

export function scan_failed(s: ShellState, error: unknown): ShellState {
  return show({ name: "failure", failure: scan_failure(error) })(s);
}

export function drive_access_asking(s: ShellState): ShellState {
  return { ...s, driveAccess: "asking" };
}

/**
 * The answer of the elevated drive reading. It counts only while the summary still waits for
 * it: a new check in the meantime has dropped the drive-access state.
 */
export function drive_unlock_answered(s: ShellState, answer: UnlockAnswer): ShellState {
  if (s.driveAccess !== "asking") return s;
  const next: DriveAccessState = answer === "granted" || answer === "unreadable" ? "reading" : answer === "declined" ? "declined" : "failed";
  return { ...s, driveAccess: next };
}

export function drive_rescan_finished(s: ShellState, report: ScanReport, answer: "granted" | "unreadable"): ShellState {
  if (s.driveAccess !== "reading") return s;
  return { ...s, payload: report, driveAccess: answer };
}

export function drive_rescan_failed(s: ShellState): ShellState {
  if (s.driveAccess !== "reading") return s;
  return { ...s, driveAccess: "failed" };
}

export function send_started(s: ShellState): ShellState {
  return show({ name: "sending" })(s);
}

/**
 * The claim of a successful send. A kept screen test goes out with this report (the caller sends
 * it): the summary said it goes with the report, and what it did for an earlier report is not
 * this one's to show.
 */
export function send_succeeded(s: ShellState, submitted: SubmitResult): ShellState {
  // No usable answer came to the upload: its claim is shown to keep, and nothing goes out for it.
  if (submitted.unconfirmed) return { ...s, view: { name: "maybeSent", submitted } };
  const screenTest: ScreenTestState | null = s.screenTest && { test: s.screenTest.test, sent: "sending", report: submitted };
  return { ...s, submitted, screenTest, view: { name: "done", submitted } };
}

export function send_failed(s: ShellState, error: unknown): ShellState {
  return show({ name: "failure", failure: to_failure(error, "server") })(s);
}

// ---- screen test ----

export function open_screen_test(s: ShellState, from: "summary" | "done"): ShellState {
  return show({ name: "screenTest", from })(s);
}

function screen_test_return(s: ShellState): UiView {
  if (s.view.name === "screenTest" && s.view.from === "done" && s.submitted) return { name: "done", submitted: s.submitted };
  return { name: "summary" };
}

/**
 * A finished screen test. Opened from the done screen (the report is already uploaded) it goes
 * out at once for that report: the caller sends `send`. Opened from the summary it waits for the
 * next upload.
 */
export function screen_test_finished(s: ShellState, test: ScreenTestResult): { state: ShellState; send: ScreenTestResult | null } {
  const back = screen_test_return(s);
  if (back.name === "done") return { state: { ...s, view: back }, send: test };
  return { state: { ...s, screenTest: { test, sent: "pending", report: null }, view: back }, send: null };
}

export function screen_test_cancelled(s: ShellState): ShellState {
  return show(screen_test_return(s))(s);
}

export function clear_screen_test(s: ShellState): ShellState {
  return { ...s, screenTest: null };
}

/** The kept test goes out for `report`; whatever it did for an earlier report no longer shows. */
export function screen_test_sending(s: ShellState, test: ScreenTestResult, report: SubmitResult): ShellState {
  return { ...s, screenTest: { test, sent: "sending", report } };
}

/**
 * How a refused screen-test upload ends. A closed session (the server says "expired": its time
 * ran out or its test is already recorded), a test the server refused ("rejected") and a version
 * of the program it no longer serves ("upgrade") each end it with their own words: sending again
 * would change none of them. A test that went out whole and whose answer was lost may be on the
 * certificate: said so. A connection that failed is offered again with a word on the connection;
 * anything else (the server's own error, an answer the program could not read, too many tries, a
 * failed task) is offered again without blaming the connection.
 */
export function screen_test_refusal(error: unknown): ScreenTestRefusal {
  if (!is_command_failure(error)) return "serverFailed";
  if (answer_lost(error)) return "lost";
  switch (error.kind) {
    case "network":
      return "failed";
    case "expired":
      return "closed";
    case "rejected":
    case "upgrade":
      return error.kind;
    default:
      return "serverFailed";
  }
}

/**
 * The upload's outcome, for the test and the report it was about: a test dropped or replaced
 * meanwhile, or sent again for a newer report, stays as it is.
 */
export function screen_test_outcome(s: ShellState, test: ScreenTestResult, report: SubmitResult, sent: "sent" | ScreenTestRefusal): ShellState {
  if (s.screenTest?.test !== test || s.screenTest.report !== report) return s;
  return { ...s, screenTest: { test, sent, report } };
}

/** The screen test as the done screen of `submitted` shows it: only what was sent for that claim. */
export function screen_test_for(s: Pick<ShellState, "screenTest">, submitted: SubmitResult): ScreenTestState | null {
  return s.screenTest?.report === submitted ? s.screenTest : null;
}

/** The step bar's jumps: step 0 is the summary of the kept scan, step 2 the done screen of the kept claim. */
export function select_step(s: ShellState, step: number): ShellState {
  if (step === 0 && s.payload) return show({ name: "summary" })(s);
  if (step === 2 && s.submitted) return show({ name: "done", submitted: s.submitted })(s);
  return s;
}

// ---- pickup check ----

export function start_pickup_check(s: ShellState): ShellState {
  return { ...s, pickupTarget: null, view: { name: "checkCode" } };
}

export function pickup_paired(s: ShellState, target: PairedTarget): ShellState {
  return { ...s, pickupTarget: target };
}

export function pickup_access_shown(s: ShellState): ShellState {
  return { ...s, askedDrives: true, view: { name: "checkAccess" } };
}

export function pickup_scanning(s: ShellState, scan: Promise<ScanReport>): ShellState {
  return show({ name: "checkScanning", scan })(s);
}

export function pickup_sending(s: ShellState): ShellState {
  return show({ name: "checkSending" })(s);
}

export function pickup_result(s: ShellState, result: CheckResult): ShellState {
  return show({ name: "checkResult", result })(s);
}

export function pickup_failed(s: ShellState, error: unknown): ShellState {
  return show({ name: "failure", flow: "check", failure: to_failure(error, "scan") })(s);
}

// ---- battery care ----

export function care_scanning(s: ShellState, scan: Promise<ScanReport>): ShellState {
  return show({ name: "careScanning", scan })(s);
}

export function care_scanned(s: ShellState, payload: ScanReport): ShellState {
  return show({ name: "care", payload })(s);
}

export function care_failed(s: ShellState, error: unknown): ShellState {
  return show({ name: "failure", flow: "care", failure: scan_failure(error) })(s);
}
