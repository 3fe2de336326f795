// The foot of the history list: the seller's tip, and clearing the list after one question.
import { useRef } from "react";
import { Button } from "../../kit/Button";
import { use_focus_return } from "../../kit/focus_return";
import { Icon } from "../../kit/Icon";
import { UiText } from "../../texts";
import { AnswerButtons, FailedNote, is_asked, type QuestionView } from "./QuestionParts";

export interface ClearHistoryBarProps {
  view: QuestionView;
  /** Reports of the list still waiting for publication: clearing loses their claim codes. */
  waiting: number;
  onAsk: () => void;
  onCancel: () => void;
  onClear: () => void;
}

export function ClearHistoryBar({ view, waiting, onAsk, onCancel, onClear }: ClearHistoryBarProps) {
  const clearButton = useRef<HTMLButtonElement>(null);
  const asked = is_asked(view);
  use_focus_return(asked, clearButton);
  return (
    <div className="flex flex-wrap items-center justify-between gap-4 border-t pt-4" data-testid="clear-history">
      <div className="flex max-w-[28rem] flex-col gap-1">
        {view === "failed" && <FailedNote text={UiText.history.clearFailed} testId="clear-failed" />}
        <p className="text-xs text-muted-foreground">{UiText.history.sellerTip}</p>
      </div>
      {asked ? (
        <div className="flex flex-wrap items-center gap-3" role="group" data-testid="clear-confirm">
          <p className="max-w-[24rem] text-sm">
            {UiText.history.clearConfirm}
            {waiting > 0 && (
              <span className="ms-1 text-copper" data-testid="clear-waiting">
                {UiText.history.clearWaiting(waiting)}
              </span>
            )}
          </p>
          <AnswerButtons yes={UiText.history.clearYes} view={view} onConfirm={onClear} onCancel={onCancel} />
        </div>
      ) : (
        <Button ref={clearButton} variant="ghost" onClick={onAsk}>
          <Icon name="trash-bin-minimalistic-linear" />
          {UiText.history.clear}
        </Button>
      )}
    </div>
  );
}
