// The root of the page: the frame around the screens, and the view table that picks the screen
// of the current view and wires its callbacks to the root's operations.
import { useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { CommandBridge } from "../bridge/command_bridge";
import { Logo } from "../kit/Logo";
import { use_screen_focus } from "../kit/screen_focus";
import { StepBar } from "../kit/StepBar";
import { TitleBar } from "../kit/TitleBar";
import { build_local_report, type LocalPreview } from "../scoring/report";
import { BatteryCareScreen } from "../screens/care/BatteryCareScreen";
import { CheckResultScreen } from "../screens/check/CheckResultScreen";
import { DriveAccessScreen } from "../screens/check/DriveAccessScreen";
import { PairCodeScreen } from "../screens/check/PairCodeScreen";
import { CoolingScreen } from "../screens/cooling/CoolingScreen";
import { HistoryScreen } from "../screens/history/HistoryScreen";
import { PayloadDrawer } from "../screens/scan/PayloadDrawer";
import { ScanProgress } from "../screens/scan/ScanProgress";
import { SummaryScreen } from "../screens/scan/SummaryScreen";
import { ScreenTestScreen } from "../screens/screen_test/ScreenTestScreen";
import { MaybeSentScreen } from "../screens/send/MaybeSentScreen";
import { DoneScreen } from "../screens/send/DoneScreen";
import { SendingScreen } from "../screens/send/SendingScreen";
import { UiText } from "../texts";
import { CarePill, TargetPill } from "./ContextPill";
import { FailureScreen } from "./FailureScreen";
import { failure_routes } from "./failure_routes";
import { Footer } from "./Footer";
import { RestartNote } from "./RestartNote";
import { offers_history, screen_test_for, type ShellState } from "./shell_state";
import type { ScanReport } from "../scoring/scan_report";
import { site_base } from "./site";
import { use_shell } from "./use_shell";
import { active_step, hides_step_bar, is_busy_view, reachable_steps } from "./views";
import { WelcomeScreen } from "./WelcomeScreen";

type Ops = ReturnType<typeof use_shell>["ops"];

function render_view(state: ShellState, ops: Ops, local: LocalPreview | null, siteBase: string): ReactNode {
  const { view } = state;
  const openSite = () => void CommandBridge.openUrl(siteBase).catch(() => {});
  const targetPill = state.pickupTarget ? <TargetPill target={state.pickupTarget} /> : undefined;

  switch (view.name) {
    case "welcome":
      return (
        <WelcomeScreen
          onStart={ops.start_scan}
          onCheck={ops.start_pickup_check}
          onCare={ops.start_battery_care}
          onCooling={() => ops.show({ name: "cooling" })}
          onHistory={offers_history(state) ? () => ops.show({ name: "history" }) : undefined}
        />
      );
    case "scanning":
      return <ScanProgress scan={view.scan} onDone={ops.scan_finished} onError={ops.scan_failed} />;
    case "summary":
      if (!state.payload || !local) return null;
      return (
        <SummaryScreen
          payload={state.payload}
          local={local}
          onSend={ops.send_report}
          onShowPayload={() => ops.set_drawer(true)}
          onRescan={ops.start_scan}
          sending={state.driveAccess === "asking" || state.driveAccess === "reading"}
          screenTest={state.screenTest?.test ?? null}
          onScreenTest={() => ops.open_screen_test("summary")}
          onClearScreenTest={ops.clear_screen_test}
          driveAccess={state.driveAccess}
          onAllowDrive={ops.allow_drive_access}
        />
      );
    case "sending":
      return <SendingScreen />;
    case "done":
      return (
        <DoneScreen
          submitted={view.submitted}
          onBack={state.payload ? () => ops.show({ name: "summary" }) : null}
          onHome={ops.go_home}
          onNewCheck={ops.start_scan}
          screenTest={screen_test_for(state, view.submitted)}
          onScreenTest={() => ops.open_screen_test("done")}
          onRetryScreenTest={ops.retry_screen_test}
          onOpenSite={openSite}
        />
      );
    case "maybeSent":
      return <MaybeSentScreen submitted={view.submitted} onCheck={ops.check_send} onSendAgain={ops.send_report} onHome={ops.go_home} />;
    case "screenTest":
      return <ScreenTestScreen onDone={ops.screen_test_finished} onCancel={ops.screen_test_cancelled} />;
    case "history":
      return <HistoryScreen onBack={ops.go_home} onChange={ops.history_changed} />;
    case "checkCode":
      return <PairCodeScreen onPaired={ops.pickup_paired} onBack={ops.go_home} onOpenSite={openSite} />;
    case "checkAccess":
      return <DriveAccessScreen context={targetPill} onDone={ops.run_pickup_scan} />;
    case "checkScanning":
      return <ScanProgress scan={view.scan} onDone={() => ops.submit_pickup_check()} onError={ops.pickup_failed} context={targetPill} />;
    case "checkSending":
      return <SendingScreen title={UiText.check.comparing} steps={UiText.check.comparingSteps} />;
    case "checkResult":
      if (!state.pickupTarget) return null;
      return <CheckResultScreen target={state.pickupTarget} result={view.result} onDone={ops.go_home} onAgain={ops.start_pickup_check} />;
    case "careScanning":
      return <ScanProgress scan={view.scan} onDone={ops.care_scanned} onError={ops.care_failed} context={<CarePill />} />;
    case "care":
      return <CareView payload={view.payload} onBack={ops.go_home} onAgain={ops.start_battery_care} />;
    case "cooling":
      return <CoolingScreen onBack={ops.go_home} />;
    case "failure": {
      const routes = failure_routes(view.flow, view.failure.kind, state.payload !== null);
      return (
        <FailureScreen
          failure={view.failure}
          flow={view.flow}
          onRetry={ops.run[routes.retry]}
          onRescan={ops.run[routes.rescan]}
          onBack={ops.run[routes.back]}
          hasResult={routes.hasResult}
          onOpenSite={openSite}
        />
      );
    }
  }
}

/** The battery-care view reads the local report of its own scan, never the main flow's. */
function CareView({ payload, onBack, onAgain }: { payload: ScanReport; onBack: () => void; onAgain: () => void }) {
  const report = useMemo(() => build_local_report(payload).report, [payload]);
  return <BatteryCareScreen report={report} onBack={onBack} onAgain={onAgain} />;
}

/** `restarted`: the program loaded the page again after the page's process ended. */
export function AppShell({ restarted = false }: { restarted?: boolean }) {
  const { state, ops, recoveredSend } = use_shell(restarted);
  const { view } = state;
  // The note belongs to the first screen the reload shows: it goes once the person moves on.
  const [restartNote, setRestartNote] = useState(restarted);
  // The screen that showed the outcome of a send the ended page waited for, once one did.
  const outcomeView = useRef<string | null>(null);
  useEffect(() => {
    if (!recoveredSend) {
      if (view.name !== "welcome") setRestartNote(false);
      return;
    }
    // A send the ended page waited for: the note stays through its sending screen and the screen
    // of its outcome, which it speaks of, and goes once the person leaves that screen.
    if (outcomeView.current === null) {
      if (view.name !== "welcome" && view.name !== "sending") outcomeView.current = view.name;
    } else if (view.name !== outcomeView.current) {
      setRestartNote(false);
    }
  }, [view.name, recoveredSend]);
  const local = useMemo(() => (state.payload ? build_local_report(state.payload) : null), [state.payload]);
  const busy = is_busy_view(view);
  const siteBase = site_base(state.appInfo);
  // The open payload drawer covers the sheet: what lies under it takes no focus and no key.
  const covered = state.drawerOpen && state.payload !== null;
  // Each new screen takes the keyboard's focus, as a new page would; the first one too, at launch,
  // or the first Tabs would go through the title bar's buttons before reaching the start button.
  const screenArea = useRef<HTMLDivElement>(null);
  use_screen_focus(screenArea, view.name, { atFirstShow: true });

  // The frame and the sheet clip rather than hide their overflow: a hidden overflow can still be
  // scrolled by focus or by scrolling into view, which would shift the whole window's content.
  return (
    <div className="frame-texture relative flex h-full flex-col overflow-clip">
      <div aria-hidden="true" className="brand-backdrop pointer-events-none absolute bottom-0 left-4 select-none" dir="ltr">
        {UiText.brandLatin}
      </div>
      <TitleBar
        onHome={view.name === "welcome" || busy ? undefined : ops.go_home}
        note={restartNote && <RestartNote send={recoveredSend} onClose={() => setRestartNote(false)} />}
      />
      <main className="sheet relative mx-3 mb-11 flex min-h-0 flex-1 flex-col overflow-clip">
        <div inert={covered} className="mx-auto flex w-full max-w-[80rem] items-center justify-between gap-6 px-12 pt-4 pb-1">
          <button
            type="button"
            title={UiText.home}
            disabled={busy}
            onClick={ops.go_home}
            className="flex shrink-0 items-center gap-3 disabled:cursor-default"
            data-testid="brand-button"
          >
            <Logo size={36} />
            <span className="flex flex-col items-start">
              <span dir="ltr" className="font-brand text-[1.25rem] font-semibold leading-tight">
                {UiText.brandLatin}
              </span>
              <span className="text-[0.7rem] text-muted-foreground">{UiText.tagline}</span>
            </span>
          </button>
          {!hides_step_bar(view) && (
            <nav aria-label={UiText.steps.join(" · ")} data-testid="step-bar">
              <StepBar
                active={active_step(view)}
                reachable={reachable_steps(view, state.payload !== null, state.submitted !== null)}
                onSelect={ops.select_step}
              />
            </nav>
          )}
        </div>
        <div
          ref={screenArea}
          key={view.name}
          inert={covered}
          className="mx-auto w-full max-w-[80rem] min-h-0 flex-1 animate-fade overflow-x-hidden overflow-y-auto"
          data-testid="screen"
          data-view={view.name}
        >
          {render_view(state, ops, local, siteBase)}
        </div>
        {state.payload && <PayloadDrawer payload={state.payload} open={state.drawerOpen} onClose={() => ops.set_drawer(false)} />}
      </main>
      <Footer version={state.appInfo?.version ?? null} siteBase={siteBase} />
    </div>
  );
}
