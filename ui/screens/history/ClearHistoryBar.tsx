// The foot of the history list: the seller's tip, and clearing the list after one question.
import { useState } from "react";
import { Button } from "../../kit/Button";
import { Icon } from "../../kit/Icon";
import { UiText } from "../../texts";

export function ClearHistoryBar({ onClear }: { onClear: () => void }) {
  const [confirming, setConfirming] = useState(false);
  return (
    <div className="flex flex-wrap items-center justify-between gap-4 border-t pt-4" data-testid="clear-history">
      <p className="max-w-[28rem] text-xs text-muted-foreground">{UiText.history.sellerTip}</p>
      {confirming ? (
        <div className="flex flex-wrap items-center gap-3" role="group" data-testid="clear-confirm">
          <p className="max-w-[24rem] text-sm">{UiText.history.clearConfirm}</p>
          <Button variant="ghost" onClick={() => setConfirming(false)}>
            {UiText.history.cancel}
          </Button>
          <Button variant="copper" onClick={onClear}>
            {UiText.history.clearYes}
          </Button>
        </div>
      ) : (
        <Button variant="ghost" onClick={() => setConfirming(true)}>
          <Icon name="trash-bin-minimalistic-linear" />
          {UiText.history.clear}
        </Button>
      )}
    </div>
  );
}
