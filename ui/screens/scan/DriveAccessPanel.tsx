// The card that asks for the one-time elevated reading of drive health, and reports how it went.
// The summary shows it, and so does the pickup check's drive step.
import type { CSSProperties } from "react";
import type { DriveAccessState } from "../../app/shell_state";
import { Button } from "../../kit/Button";
import { Icon } from "../../kit/Icon";
import type { IconName } from "../../kit/icon_names";
import { Spinner } from "../../kit/Spinner";
import { UiText } from "../../texts";

export interface DriveAccessPanelProps {
  state: DriveAccessState;
  /** The drives the reading is for are known to be SATA ones: only then does the card say SATA. */
  sata?: boolean;
  onAllow: () => void;
  onSkip?: () => void;
  className?: string;
  style?: CSSProperties;
}

type Tone = "gold" | "success" | "warning";

interface PanelLook {
  tone: Tone;
  icon: IconName | "spinner";
  badge: boolean;
  allow: "allow" | "retry" | null;
  skip: "skip" | "continue" | null;
}

const LOOKS: Record<DriveAccessState, PanelLook> = {
  locked: { tone: "gold", icon: "shield-keyhole-linear", badge: true, allow: "allow", skip: "skip" },
  asking: { tone: "gold", icon: "spinner", badge: false, allow: null, skip: null },
  reading: { tone: "gold", icon: "spinner", badge: false, allow: null, skip: null },
  granted: { tone: "success", icon: "check-circle-linear", badge: false, allow: null, skip: "continue" },
  declined: { tone: "gold", icon: "shield-keyhole-linear", badge: false, allow: "retry", skip: "continue" },
  unreadable: { tone: "warning", icon: "danger-triangle-linear", badge: false, allow: null, skip: "continue" },
  failed: { tone: "warning", icon: "danger-triangle-linear", badge: false, allow: "retry", skip: "continue" },
};

const CARD: Record<Tone, string> = {
  gold: "border-gold/30 bg-card bg-[radial-gradient(ellipse_40%_90%_at_0%_50%,color-mix(in_srgb,var(--gold)_16%,transparent),transparent)]",
  success: "border-success/35 bg-success/8",
  warning: "border-warning/45 bg-warning/10",
};

const TILE: Record<Tone, string> = {
  gold: "bg-gold/15 text-gold-ink",
  success: "bg-success/15 text-success",
  warning: "bg-warning/20 text-warning-foreground",
};

export function DriveAccessPanel({ state, sata = false, onAllow, onSkip, className, style }: DriveAccessPanelProps) {
  const look = LOOKS[state];
  const texts = UiText.driveAccess[state];
  const title = state === "locked" && !sata ? UiText.driveAccess.lockedTitle : texts.title;
  const skip = onSkip && look.skip;
  return (
    <section
      aria-live="polite"
      data-testid="drive-access"
      data-state={state}
      className={["flex items-center gap-4 rounded-3xl border p-5", CARD[look.tone], className ?? ""].join(" ")}
      style={style}
    >
      <span className={`grid size-12 shrink-0 place-items-center rounded-2xl ${TILE[look.tone]}`}>
        {look.icon === "spinner" ? <Spinner size={20} /> : <Icon name={look.icon} size={24} />}
      </span>
      <div className="min-w-0 flex-1">
        {look.badge && (
          <span className="mb-1 inline-block rounded-full bg-gold/15 px-2 py-0.5 text-[0.7rem] font-medium text-gold-ink">
            {UiText.driveAccess.badge}
          </span>
        )}
        <h2 className={`font-semibold ${look.tone === "success" ? "text-success" : ""}`} data-testid="drive-access-title">
          {title}
        </h2>
        <p className="mt-0.5 text-sm text-muted-foreground">{texts.body}</p>
      </div>
      {(look.allow || skip) && (
        <div className="flex shrink-0 flex-col items-stretch gap-2">
          {look.allow === "allow" && (
            <Button onClick={onAllow}>
              <Icon name="shield-keyhole-linear" />
              {UiText.driveAccess.allow}
            </Button>
          )}
          {look.allow === "retry" && (
            <Button variant="outline" onClick={onAllow}>
              <Icon name="restart-linear" />
              {UiText.driveAccess.retry}
            </Button>
          )}
          {skip && (
            <Button variant="ghost" onClick={onSkip}>
              {skip === "skip" ? UiText.driveAccess.skip : UiText.driveAccess.continue}
            </Button>
          )}
        </div>
      )}
    </section>
  );
}
