// The root of the page: the frame around the screens and the state that outlives a screen.
import { useEffect, useState } from "react";
import { CommandBridge } from "../bridge/command_bridge";
import type { AppInfo } from "../bridge/types";
import { Logo } from "../kit/Logo";
import { StepBar } from "../kit/StepBar";
import { TitleBar } from "../kit/TitleBar";
import { UiText } from "../texts";
import { Footer } from "./Footer";
import { site_base } from "./site";
import { WelcomeScreen } from "./WelcomeScreen";

export type UiView = { name: "welcome" };

const BUSY_VIEWS = new Set(["scanning", "sending", "checkScanning", "checkSending", "careScanning"]);

export function AppShell() {
  const [appInfo, setAppInfo] = useState<AppInfo | null>(null);
  const [historyCount, setHistoryCount] = useState(0);
  const [view, setView] = useState<UiView>({ name: "welcome" });

  useEffect(() => {
    let live = true;
    CommandBridge.appInfo().then(
      (info) => live && setAppInfo(info),
      () => live && setAppInfo(null),
    );
    CommandBridge.history().then(
      (items) => live && setHistoryCount(Array.isArray(items) ? items.length : 0),
      () => {},
    );
    return () => {
      live = false;
    };
  }, []);

  const busy = BUSY_VIEWS.has(view.name);
  const goHome = () => setView({ name: "welcome" });
  // The flows behind these actions arrive with their screens.
  const notYet = () => {};

  return (
    <div className="frame-texture relative flex h-full flex-col overflow-hidden">
      <div aria-hidden="true" className="brand-backdrop pointer-events-none absolute bottom-0 left-4 select-none" dir="ltr">
        {UiText.brandLatin}
      </div>
      <TitleBar onHome={view.name === "welcome" || busy ? undefined : goHome} />
      <main className="sheet relative mx-3 mb-11 flex min-h-0 flex-1 flex-col overflow-hidden">
        <div className="mx-auto flex w-full max-w-[80rem] items-center justify-between px-12 pt-6 pb-2">
          <button
            type="button"
            title={UiText.home}
            disabled={busy}
            onClick={goHome}
            className="flex items-center gap-3 disabled:cursor-default"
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
          <StepBar active={0} reachable={[]} onSelect={notYet} />
        </div>
        <div key={view.name} className="mx-auto w-full max-w-[80rem] min-h-0 flex-1 animate-fade overflow-x-hidden overflow-y-auto">
          <WelcomeScreen
            onStart={notYet}
            onCheck={notYet}
            onCare={notYet}
            onCooling={notYet}
            onHistory={historyCount > 0 ? notYet : undefined}
          />
        </div>
      </main>
      <Footer version={appInfo?.version ?? null} siteBase={site_base(appInfo)} />
    </div>
  );
}
