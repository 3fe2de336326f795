// The one way from the page to the program: its commands and the window operations of the
// page's own window. Screens import this module, never the host object itself.
import { HostEvent, HostOp, OUTSIDE_HOST_MESSAGE, host, type Unlisten, type ZorvanHost } from "./host";
import type { ScanReport } from "../scoring/scan_report";
import type {
  AppInfo,
  CheckResult,
  CoolingProgress,
  HistoryChangeAnswer,
  HistoryCopies,
  HistoryItem,
  HistoryRefreshAnswer,
  HistorySetAsideAnswer,
  PairedTarget,
  PollResult,
  ScreenTestResult,
  SendOutcomeAnswer,
  StorageAccess,
  SubmitResult,
  UnlockAnswer,
} from "./types";

export type ThemeName = "light" | "dark";

function outside_host(): Promise<never> {
  return Promise.reject(new Error(OUTSIDE_HOST_MESSAGE));
}

/** Calls a command; the promise rejects with the host's failure value as it came. */
function invoke<T>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  const h = host();
  if (!h) return outside_host();
  try {
    return (args === undefined ? h.invoke(cmd) : h.invoke(cmd, args)) as Promise<T>;
  } catch (error) {
    return Promise.reject(error);
  }
}

function op(h: ZorvanHost, name: string, args?: Record<string, unknown>): Promise<unknown> {
  try {
    return Promise.resolve(args === undefined ? h.op(name) : h.op(name, args));
  } catch (error) {
    return Promise.reject(error);
  }
}

/**
 * Subscribes to a host event. The host may hand the unlisten function back at once or as a
 * promise; either way the returned function ends the subscription, also when it is called
 * before the host has answered.
 */
function listen(h: ZorvanHost, event: string, callback: (payload: unknown) => void): Unlisten {
  let stopped = false;
  let unlisten: Unlisten | undefined;
  const guarded = (payload: unknown) => {
    if (!stopped) callback(payload);
  };
  try {
    const answer = h.listen(event, guarded);
    if (typeof answer === "function") unlisten = answer;
    else
      Promise.resolve(answer).then(
        (fn) => {
          if (stopped) fn();
          else unlisten = fn;
        },
        () => {},
      );
  } catch {
    // A host that cannot subscribe leaves the caller without updates; nothing else changes.
  }
  return () => {
    if (stopped) return;
    stopped = true;
    unlisten?.();
  };
}

function is_theme(value: unknown): value is ThemeName {
  return value === "light" || value === "dark";
}

/** The payload of a theme event: the theme itself, or an object carrying it. */
function theme_of(payload: unknown): ThemeName | undefined {
  if (is_theme(payload)) return payload;
  if (typeof payload === "object" && payload !== null && "theme" in payload) {
    const theme = (payload as { theme: unknown }).theme;
    if (is_theme(theme)) return theme;
  }
  return undefined;
}

async function set_fullscreen(on: boolean): Promise<void> {
  const h = host();
  if (h) {
    // Always on top first, so the full-screen window cannot open behind another one; leaving,
    // the window stops being on top before it returns to its normal size.
    await op(h, HostOp.setAlwaysOnTop, { value: on });
    await op(h, HostOp.setFullscreen, { value: on });
    return;
  }
  try {
    if (on) await document.documentElement.requestFullscreen();
    else if (document.fullscreenElement) await document.exitFullscreen();
  } catch {
    // The browser may refuse outside a user gesture; the screen test runs in the window then.
  }
}

async function open_url(url: string): Promise<boolean> {
  if (host()) return invoke<boolean>("open_link", { url });
  return window.open(url, "_blank") !== null;
}

function window_op(name: string): Promise<void> {
  const h = host();
  if (!h) return Promise.resolve();
  return op(h, name).then(() => undefined);
}

function on_maximized_change(callback: (maximized: boolean) => void): Unlisten {
  const h = host();
  if (!h) return () => {};
  let active = true;
  const query = () => {
    op(h, HostOp.isMaximized).then(
      (answer) => {
        if (active && typeof answer === "boolean") callback(answer);
      },
      () => {},
    );
  };
  query();
  const stop = listen(h, HostEvent.resized, query);
  return () => {
    active = false;
    stop();
  };
}

function on_theme_change(callback: (theme: ThemeName) => void): Unlisten {
  const h = host();
  if (!h) return () => {};
  let active = true;
  op(h, HostOp.theme).then(
    (answer) => {
      const theme = theme_of(answer);
      if (active && theme) callback(theme);
    },
    () => {},
  );
  const stop = listen(h, HostEvent.themeChanged, (payload) => {
    const theme = theme_of(payload);
    if (theme) callback(theme);
  });
  return () => {
    active = false;
    stop();
  };
}

/** Starts the window move on a press in a drag region, or toggles maximise on a double press. */
function start_drag(double: boolean): void {
  const h = host();
  if (!h) return;
  op(h, double ? HostOp.toggleMaximize : HostOp.startDragging).catch(() => {});
}

export const CommandBridge = {
  appInfo: () => invoke<AppInfo>("app_info"),
  scan: () => invoke<ScanReport>("scan"),
  submit: () => invoke<SubmitResult>("submit"),
  /** Asks the server again about a send whose upload got no answer. */
  checkSend: (sessionId: string) => invoke<SubmitResult>("check_send", { sessionId }),
  /** The last send outcome no page showed; with `wait`, after a send still running ends. */
  sendOutcome: (wait: boolean) => invoke<SendOutcomeAnswer>("send_outcome", { wait }),
  /** The page showed the send outcomes it was given. */
  sendShown: () => invoke<null>("send_shown"),
  pollStatus: () => invoke<PollResult>("poll_status"),
  submitScreenTest: (test: ScreenTestResult) => invoke<null>("submit_screen_test", { test }),
  checkPair: (code: string) => invoke<PairedTarget>("check_pair", { code }),
  checkScan: () => invoke<ScanReport>("check_scan"),
  checkSubmit: () => invoke<CheckResult>("check_submit"),
  history: () => invoke<HistoryItem[]>("history_list"),
  /** The copies of the list's file set aside in the data folder, and where that folder is. */
  historyCopies: () => invoke<HistoryCopies>("history_copies"),
  refreshHistory: () => invoke<HistoryRefreshAnswer>("history_refresh"),
  removeHistory: (sessionId: string) => invoke<HistoryChangeAnswer>("history_remove", { sessionId }),
  /**
   * `sessionIds`: every record of the list the person agreed to clear; when the file holds a
   * report that is not among them, the program deletes nothing. A file that did not read as a
   * history is set aside, not deleted.
   */
  clearHistory: (sessionIds: readonly string[]) => invoke<HistoryChangeAnswer>("history_clear", { sessionIds: [...sessionIds] }),
  /** Sets the list's file aside only when it does not read as a list at this moment. */
  setAsideHistory: () => invoke<HistorySetAsideAnswer>("history_set_aside"),
  storageAccess: () => invoke<StorageAccess>("storage_access"),
  unlockStorage: () => invoke<UnlockAnswer>("unlock_storage"),
  openUrl: open_url,
  coolingStart: () => invoke<null>("cooling_start"),
  coolingProgress: () => invoke<CoolingProgress | null>("cooling_progress"),
  coolingStop: () => invoke<null>("cooling_stop"),

  setFullscreen: set_fullscreen,
  minimize: () => window_op(HostOp.minimize),
  toggleMaximize: () => window_op(HostOp.toggleMaximize),
  close: () => window_op(HostOp.close),
  onMaximizedChange: on_maximized_change,
  onThemeChange: on_theme_change,
  startDrag: start_drag,
};
