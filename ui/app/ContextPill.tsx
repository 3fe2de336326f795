// The small pills above the titles of the pickup and battery-care screens that say what the
// scan is for.
import type { ReactNode } from "react";
import type { PairedTarget } from "../bridge/types";
import { PublicId } from "../kit/PublicId";
import { UiText } from "../texts";

function Pill({ children }: { children: ReactNode }) {
  return (
    <p className="mb-3 inline-flex w-fit animate-rise items-center gap-2 self-start rounded-full bg-primary/8 px-3 py-1 text-sm text-primary" data-testid="context-pill">
      {children}
    </p>
  );
}

export function TargetPill({ target }: { target: PairedTarget }) {
  return (
    <Pill>
      {UiText.check.target} <PublicId id={target.publicId} />
    </Pill>
  );
}

export function CarePill() {
  return <Pill>{UiText.care.scanContext}</Pill>;
}
