// The pickup check's optional drive step: with the elevated reading the buyer also sees the
// drive's health now; without it the comparison still runs.
import { useRef, useState, type ReactNode } from "react";
import type { DriveAccessState } from "../../app/shell_state";
import { CommandBridge } from "../../bridge/command_bridge";
import { stagger_style } from "../../kit/stagger";
import { use_mounted } from "../../kit/use_mounted";
import { UiText } from "../../texts";
import { DriveAccessPanel } from "../scan/DriveAccessPanel";

export interface DriveAccessScreenProps {
  context?: ReactNode;
  onDone: () => void;
}

export function DriveAccessScreen({ context, onDone }: DriveAccessScreenProps) {
  const [state, setState] = useState<DriveAccessState>("locked");
  const live = use_mounted();
  const onDoneRef = useRef(onDone);
  onDoneRef.current = onDone;

  const allow = () => {
    setState("asking");
    CommandBridge.unlockStorage()
      .catch(() => "failed" as const)
      .then((answer) => {
        if (!live.current) return;
        // Granted goes straight on to the scan; every other answer stays on the card.
        if (answer === "granted") onDoneRef.current();
        else setState(answer === "unreadable" || answer === "declined" ? answer : "failed");
      });
  };

  return (
    <div className="mx-auto flex min-h-full max-w-[44rem] flex-col justify-center px-12 py-8">
      {context}
      <h1 className="animate-rise text-[1.6rem] font-semibold tracking-tight" style={stagger_style(0)}>
        {UiText.check.driveTitle}
      </h1>
      <p className="mt-2 animate-rise text-muted-foreground" style={stagger_style(1)}>
        {UiText.check.driveBody}
      </p>
      <DriveAccessPanel state={state} onAllow={allow} onSkip={onDone} className="mt-6 animate-rise" style={stagger_style(2)} />
    </div>
  );
}
