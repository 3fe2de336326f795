import { CommandBridge } from "../bridge/command_bridge";
import { Icon } from "../kit/Icon";
import { UiText } from "../texts";

const LINK = "underline underline-offset-2 transition-colors hover:text-white/80 focus-visible:text-white/80";

export function Footer({ version, siteBase }: { version: string | null; siteBase: string }) {
  const open = (path: string) => void CommandBridge.openUrl(siteBase + path).catch(() => {});
  return (
    <footer className="absolute inset-x-0 bottom-0 flex h-11 items-center justify-between px-6 text-[0.7rem] text-white/60">
      <div className="flex items-center gap-2" data-testid="footer-info">
        {version !== null && (
          <>
            <span data-testid="footer-version">{UiText.footer.version(version)}</span>
            <span aria-hidden="true">·</span>
          </>
        )}
        <Icon name="shield-check-linear" size={12} className="text-gold" />
        <span>{UiText.footer.privacy}</span>
      </div>
      <div className="flex items-center gap-2">
        <button type="button" className={LINK} onClick={() => open("/windows-app/privacy")}>
          {UiText.footer.privacyLink}
        </button>
        <span aria-hidden="true">·</span>
        <button type="button" className={LINK} onClick={() => open("/windows-app/terms")}>
          {UiText.footer.termsLink}
        </button>
      </div>
    </footer>
  );
}
