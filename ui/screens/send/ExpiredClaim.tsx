// The done screen once the site says the claim has expired: the header, the code card and the
// main action all say so, and the way on is a new check, which makes a new code. Nothing here
// offers to publish or to open the claim on the site any more.
import type { ReactNode } from "react";
import { Button } from "../../kit/Button";
import { Icon } from "../../kit/Icon";
import { stagger_style } from "../../kit/stagger";
import { UiText } from "../../texts";
import { ClaimCodeDigits } from "./done_parts";

export interface ExpiredClaimProps {
  claimCode: string;
  /** Said in the code card when the report's record could not be kept. */
  notKept: ReactNode;
  /** Said in the code card when the record is in the list but not yet marked as confirmed. */
  notSettled: ReactNode;
  /** The way back: to the result, or to the start when this page holds no result. */
  back: ReactNode;
  onNewCheck: () => void;
}

export function ExpiredClaim({ claimCode, notKept, notSettled, back, onNewCheck }: ExpiredClaimProps) {
  return (
    <>
      <div data-testid="claim-expired">
        <p className="flex animate-rise items-center gap-2 text-sm font-medium text-copper" style={stagger_style(0)}>
          <Icon name="alarm-turn-off-linear" />
          {UiText.done.expiredEyebrow}
        </p>
        <h1 className="mt-1 animate-rise text-[1.75rem] font-semibold tracking-tight" style={stagger_style(1)}>
          {UiText.done.expiredTitle}
        </h1>
        <p className="mt-1 animate-rise text-muted-foreground" style={stagger_style(2)} data-testid="poll-note">
          {UiText.done.expired}
        </p>
      </div>
      <div className="animate-rise" style={stagger_style(3)}>
        <Button size="lg" onClick={onNewCheck}>
          <Icon name="restart-linear" />
          {UiText.done.newCheck}
        </Button>
      </div>
      <div className="animate-rise rounded-3xl border bg-card p-5" style={stagger_style(4)} data-testid="expired-code">
        <p className="font-medium">{UiText.done.codeLabel}</p>
        <p className="mt-1 text-sm text-copper">{UiText.done.expiredCode}</p>
        <div className="mt-4 opacity-45 grayscale">
          <ClaimCodeDigits code={claimCode} />
        </div>
        {notKept && <div className="mt-4">{notKept}</div>}
        {notSettled && <div className="mt-4">{notSettled}</div>}
      </div>
      <div className="flex flex-wrap items-center gap-2">{back}</div>
    </>
  );
}
