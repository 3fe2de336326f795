// Shown while a report is uploaded (and, with the pickup texts, while a pickup check is
// compared): rings around the breathing logo and three step texts, one every 900 ms.
import { useEffect, useState } from "react";
import { Icon } from "../../kit/Icon";
import { Logo } from "../../kit/Logo";
import { Spinner } from "../../kit/Spinner";
import { stagger_style } from "../../kit/stagger";
import { UiText } from "../../texts";

export const SENDING_STEP_MS = 900;

export interface SendingScreenProps {
  title?: string;
  steps?: readonly string[];
}

export function SendingScreen({ title = UiText.sending.title, steps = UiText.sending.steps }: SendingScreenProps) {
  const last = steps.length - 1;
  const [ticks, setTicks] = useState(0);
  const current = Math.min(ticks, last);
  const running = ticks < last;

  useEffect(() => {
    if (!running) return;
    const timer = setInterval(() => setTicks((t) => t + 1), SENDING_STEP_MS);
    return () => clearInterval(timer);
  }, [running]);

  return (
    <div className="flex min-h-full flex-col items-center justify-center gap-6 px-12 py-8" aria-live="polite" aria-busy="true">
      <div className="relative grid size-44 place-items-center">
        {/* Progress: the rings keep going for as long as the sending runs (this screen's whole life). */}
        {[0, 0.8, 1.6].map((delay, i) => (
          <span
            key={delay}
            className={`absolute inset-0 animate-ring-out rounded-full border-2 [animation-iteration-count:infinite] ${i === 2 ? "border-gold/40" : "border-primary/30"}`}
            style={{ animationDelay: `${delay}s` }}
          />
        ))}
        <Logo size={96} className="animate-breathe" />
      </div>
      <h1 className="shimmer-text animate-rise text-[1.6rem] font-semibold tracking-tight text-foreground">{title}</h1>
      <ol className="flex flex-col gap-2.5" data-testid="sending-steps" data-current={current}>
        {steps.map((step, k) => (
          <li
            key={step}
            className={`flex animate-rise items-center gap-3 ${k <= current ? "text-foreground" : "text-muted-foreground/50"}`}
            style={stagger_style(k + 1)}
          >
            <span className="grid size-5 place-items-center">
              {k < current ? (
                <Icon name="check-linear" size={18} className="text-success" />
              ) : k === current ? (
                <Spinner size={14} className="text-primary" />
              ) : (
                <span className="size-1.5 rounded-full bg-current" />
              )}
            </span>
            {step}
          </li>
        ))}
      </ol>
    </div>
  );
}
