// The root's operations: each starts the commands of one step of a flow and feeds their answers
// through the pure transitions of shell_state.ts. The latest state is kept in a ref as well, so
// an answer that arrives later is applied to the state as it is then, not as it was.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { CommandBridge } from "../bridge/command_bridge";
import { error_text, is_command_failure, to_failure, type CommandFailure } from "../bridge/failure";
import type { PairedTarget, ScreenTestResult, SendOutcomeAnswer, SubmitResult } from "../bridge/types";
import type { ScanReport } from "../scoring/scan_report";
import { normalize_check_result } from "../screens/check/check_result";
import type { CheckOutcome } from "../screens/send/MaybeSentScreen";
import * as T from "./shell_state";
import { initial_shell_state, type ShellState } from "./shell_state";
import type { ShellAction } from "./failure_routes";
import type { UiView } from "./views";

/** The least time a sending view stays, so a fast answer never flashes by. */
export const SENDING_MIN_MS = 1800;

const delay = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** A scan is started when its view is entered; its screen attaches the handlers a moment later. */
function started(scan: Promise<ScanReport>): Promise<ScanReport> {
  scan.catch(() => {});
  return scan;
}

/**
 * After the program loaded the page again, a send that was running may still be recorded: its
 * record appears while the start screen stands. The start screen asks for the count this often,
 * for as long as a send can still take, until it finds a report.
 */
export const RESTART_RECOUNT_MS = 5000;
export const RESTART_WATCH_MS = 5 * 60_000;

/** Whether the start screen, shown at `now`, still watches for the record of a send cut by a reload. */
export function watches_for_record(restarted: boolean, loadedAt: number, now: number, historyCount: number | null): boolean {
  return restarted && historyCount === 0 && now - loadedAt < RESTART_WATCH_MS;
}

/**
 * Why asking the server again failed. A rejection that is no command failure is the host's own
 * refusal of the call (a bad argument, a page outside its app): the server was never asked, so it
 * is not said as the server's answer, nor as the connection's.
 */
function check_failure(error: unknown): CommandFailure {
  return is_command_failure(error) ? error : { kind: "host", detail: error_text(error), report: null };
}

/** `restarted`: the program loaded the page again after the page's process ended. */
export function use_shell(restarted = false) {
  const [state, setState] = useState<ShellState>(initial_shell_state);
  const current = useRef(state);
  const update = useCallback((step: (s: ShellState) => ShellState) => {
    current.current = step(current.current);
    setState(current.current);
  }, []);

  // Each count of the history takes a ticket and only the newest one's answer is applied, so an
  // older read that answers late never undoes a newer count (the history screen's after a removal
  // takes one too).
  const countTicket = useRef(0);
  const copiesTicket = useRef(0);
  const refresh_history_count = useCallback(() => {
    const ticket = ++countTicket.current;
    CommandBridge.history().then(
      (items) => ticket === countTicket.current && update((s) => T.history_counted(s, items)),
      () => ticket === countTicket.current && update(T.history_unreadable),
    );
    // The copies set aside are counted with the list: a set-aside leaves the list empty and the
    // copy may hold the only claim codes. A failed look counts none; the list's own read says why.
    const copies = ++copiesTicket.current;
    CommandBridge.historyCopies().then(
      (answer) => copies === copiesTicket.current && update((s) => T.copies_counted(s, answer)),
      () => copies === copiesTicket.current && update((s) => T.copies_counted(s, null)),
    );
  }, [update]);

  useEffect(() => {
    CommandBridge.appInfo().then(
      (info) => update((s) => T.app_info_known(s, info)),
      () => update((s) => T.app_info_known(s, null)),
    );
  }, [update]);

  // The start screen learns the count each time it is shown: a report may have been recorded,
  // or the list read again, since it was last counted.
  const onWelcome = state.view.name === "welcome";
  useEffect(() => {
    if (onWelcome) refresh_history_count();
  }, [onWelcome, refresh_history_count]);

  // A page loaded again shows what became of a send the ended page waited for: the sending screen
  // while it still runs, then its outcome. The program keeps the outcome until a page showed it.
  const [recoveredSend, setRecoveredSend] = useState(false);
  useEffect(() => {
    if (!restarted) return;
    const show_outcome = (answer: SendOutcomeAnswer) => {
      if (!answer.outcome) return;
      const { ok, answer: value } = answer.outcome;
      setRecoveredSend(true);
      update((s) => (ok ? T.send_succeeded(s, value as SubmitResult) : T.send_failed(s, value)));
      CommandBridge.sendShown().catch(() => {});
      refresh_history_count();
    };
    CommandBridge.sendOutcome(false).then(
      (first) => {
        if (!first.running) return show_outcome(first);
        setRecoveredSend(true);
        update(T.send_started);
        CommandBridge.sendOutcome(true).then(show_outcome, (error) => update((s) => T.send_failed(s, error)));
      },
      () => {},
    );
  }, [restarted, update, refresh_history_count]);

  const loadedAt = useRef(Date.now());
  const watching = onWelcome && watches_for_record(restarted, loadedAt.current, Date.now(), state.historyCount);
  useEffect(() => {
    if (!watching) return;
    const timer = setInterval(() => {
      if (watches_for_record(restarted, loadedAt.current, Date.now(), current.current.historyCount)) refresh_history_count();
      else clearInterval(timer);
    }, RESTART_RECOUNT_MS);
    return () => clearInterval(timer);
  }, [watching, restarted, refresh_history_count]);

  const ops = useMemo(() => {
    const go_home = () => update(T.go_home);
    const show = (view: UiView) => update((s) => T.show_view(s, view));

    const start_scan = () => update((s) => T.start_scan(s, started(CommandBridge.scan())));

    const scan_finished = (report: ScanReport) => {
      update((s) => T.scan_finished(s, report));
      CommandBridge.storageAccess().then(
        (answer) => update((s) => T.storage_access_known(s, report, answer)),
        () => {},
      );
    };

    const allow_drive_access = () => {
      update(T.drive_access_asking);
      CommandBridge.unlockStorage()
        .catch(() => "failed" as const)
        .then((answer) => {
          update((s) => T.drive_unlock_answered(s, answer));
          if (current.current.driveAccess !== "reading") return;
          const granted = answer === "unreadable" ? "unreadable" : "granted";
          CommandBridge.scan().then(
            (report) => update((s) => T.drive_rescan_finished(s, report, granted)),
            () => update(T.drive_rescan_failed),
          );
        });
    };

    // The program sends a screen test for its current session, which is the last claim answered.
    const send_screen_test = (test: ScreenTestResult, report: SubmitResult) => {
      update((s) => T.screen_test_sending(s, test, report));
      CommandBridge.submitScreenTest(test).then(
        () => update((s) => T.screen_test_outcome(s, test, report, "sent")),
        (error) => update((s) => T.screen_test_outcome(s, test, report, T.screen_test_refusal(error))),
      );
    };

    const send_report = () => {
      update(T.send_started);
      const least = delay(SENDING_MIN_MS);
      CommandBridge.submit().then(
        async (result) => {
          await least;
          update((s) => T.send_succeeded(s, result));
          CommandBridge.sendShown().catch(() => {});
          const kept = current.current.screenTest;
          if (kept?.report === result) send_screen_test(kept.test, result);
          refresh_history_count();
        },
        async (error) => {
          await least;
          update((s) => T.send_failed(s, error));
          CommandBridge.sendShown().catch(() => {});
        },
      );
    };

    /**
     * Asks again about a send whose upload got no usable answer; the server holding it shows its
     * done screen, and a send that ended (the server's own error, and the server does not hold
     * the report) its failure. A server that could not be asked is a failure with its reason,
     * never an answer.
     */
    const check_send = (sessionId: string): Promise<CheckOutcome> =>
      CommandBridge.checkSend(sessionId).then(
        (result): CheckOutcome => {
          if (result.unconfirmed) return { state: "unknown" };
          update((s) => T.send_succeeded(s, result));
          const kept = current.current.screenTest;
          if (kept?.report === result) send_screen_test(kept.test, result);
          refresh_history_count();
          return { state: "sent" };
        },
        (error): CheckOutcome => {
          const failure = check_failure(error);
          if (failure.sendEnded !== true) return { state: "failed", failure };
          // The server does not hold the report: the send ended as this failure, shown as any
          // send's failure is.
          update((s) => T.send_failed(s, failure));
          refresh_history_count();
          return { state: "ended" };
        },
      );

    const start_pickup_check = () => update(T.start_pickup_check);

    const run_pickup_scan = () => update((s) => T.pickup_scanning(s, started(CommandBridge.checkScan())));

    const begin_pickup_scan = () => {
      if (current.current.askedDrives) {
        run_pickup_scan();
        return;
      }
      const from = current.current.view;
      CommandBridge.storageAccess()
        .catch(() => "open" as const)
        .then((answer) => {
          // The user may have gone elsewhere while the drives were probed.
          if (current.current.view !== from) return;
          if (answer === "locked") update(T.pickup_access_shown);
          else run_pickup_scan();
        });
    };

    const pickup_paired = (target: PairedTarget) => {
      update((s) => T.pickup_paired(s, target));
      begin_pickup_scan();
    };

    const submit_pickup_check = () => {
      update(T.pickup_sending);
      const least = delay(SENDING_MIN_MS);
      CommandBridge.checkSubmit().then(
        async (result) => {
          await least;
          update((s) => T.pickup_result(s, normalize_check_result(result)));
        },
        async (error) => {
          await least;
          update((s) => T.pickup_failed(s, to_failure(error, "server")));
        },
      );
    };

    const pickup_failed = (error: unknown) => update((s) => T.pickup_failed(s, error));

    const start_battery_care = () => update((s) => T.care_scanning(s, started(CommandBridge.scan())));

    const run: Record<ShellAction, () => void> = {
      start_scan,
      send_report,
      show_summary: () => show({ name: "summary" }),
      go_home,
      start_pickup_check,
      begin_pickup_scan,
      submit_pickup_check,
      start_battery_care,
    };

    return {
      run,
      go_home,
      show,
      start_scan,
      scan_finished,
      scan_failed: (error: unknown) => update((s) => T.scan_failed(s, error)),
      allow_drive_access,
      send_screen_test,
      send_report,
      check_send,
      open_screen_test: (from: "summary" | "done") => update((s) => T.open_screen_test(s, from)),
      screen_test_finished: (test: ScreenTestResult) => {
        const { state: next, send } = T.screen_test_finished(current.current, test);
        update(() => next);
        if (send && next.submitted) send_screen_test(send, next.submitted);
      },
      screen_test_cancelled: () => update(T.screen_test_cancelled),
      clear_screen_test: () => update(T.clear_screen_test),
      retry_screen_test: () => {
        const kept = current.current.screenTest;
        if (kept?.report) send_screen_test(kept.test, kept.report);
      },
      select_step: (step: number) => update((s) => T.select_step(s, step)),
      set_drawer: (open: boolean) => update((s) => T.set_drawer(s, open)),
      history_changed: (count: number | null) => {
        countTicket.current++;
        update((s) => T.set_history_count(s, count));
      },
      start_pickup_check,
      pickup_paired,
      run_pickup_scan,
      submit_pickup_check,
      pickup_failed,
      start_battery_care,
      care_scanned: (report: ScanReport) => update((s) => T.care_scanned(s, report)),
      care_failed: (error: unknown) => update((s) => T.care_failed(s, error)),
    };
  }, [update, refresh_history_count]);

  return { state, ops, recoveredSend };
}
