// The foot of the history list: the seller's tip, and clearing the list after one question. The
// question says what a clear does not reach: copies of the list's file set aside earlier stay on
// the laptop, and may hold claim codes, which matters to a seller clearing before handing it over.
import { useRef } from "react";
import type { HistoryCopies } from "../../bridge/types";
import { Button } from "../../kit/Button";
import { use_focus_return } from "../../kit/focus_return";
import { Icon } from "../../kit/Icon";
import { LtrText } from "../../kit/LtrText";
import { use_reveal } from "../../kit/reveal";
import { UiText } from "../../texts";
import type { HistoryFailureCause } from "./history_failure";
import { AnswerButtons, FailedNote, is_asked, refusal_detail, type QuestionView } from "./QuestionParts";

export interface ClearHistoryBarProps {
  view: QuestionView;
  /** Why the program refused the last clearing, while its note shows. */
  refusal: HistoryFailureCause | null;
  /** The question is asked again: the program kept the list, which held a report not shown. */
  askedAgain: boolean;
  /** Reports of the list still waiting for publication: clearing loses their claim codes. */
  waiting: number;
  /** The copies of the list's file set aside in the data folder, which a clear leaves where they are. */
  copies: HistoryCopies;
  onAsk: () => void;
  onCancel: () => void;
  onClear: () => void;
}

export function ClearHistoryBar({ view, refusal, askedAgain, waiting, copies, onAsk, onCancel, onClear }: ClearHistoryBarProps) {
  const clearButton = useRef<HTMLButtonElement>(null);
  const confirm = useRef<HTMLDivElement>(null);
  const asked = is_asked(view);
  use_focus_return(asked, clearButton);
  // The question stands at the foot of the list, often at the window's lower edge, and is taller
  // than the button it replaces: it is brought whole into view, and again when asked again.
  use_reveal(confirm, asked && (askedAgain ? "again" : "asked"));
  return (
    <div className="flex flex-wrap items-center justify-between gap-4 border-t pt-4" data-testid="clear-history">
      <div className="flex max-w-[28rem] flex-col gap-1">
        {view === "failed" && <FailedNote text={UiText.history.clearFailed} detail={refusal_detail(refusal)} testId="clear-failed" />}
        <p className="text-xs text-muted-foreground">{UiText.history.sellerTip}</p>
      </div>
      {asked ? (
        // Asked again, the answers are made anew, so the focus starts on "cancel" as on a first asking.
        <div ref={confirm} key={askedAgain ? "again" : "first"} className="flex flex-wrap items-center gap-3" role="group" data-testid="clear-confirm">
          <p className="max-w-[24rem] text-sm">
            {askedAgain && (
              <span role="status" className="mb-1 block font-medium text-copper" data-testid="clear-changed">
                {UiText.history.clearChanged}
              </span>
            )}
            {UiText.history.clearConfirm}
            {waiting > 0 && (
              <span className="ms-1 text-copper" data-testid="clear-waiting">
                {UiText.history.clearWaiting(waiting)}
              </span>
            )}
            {copies.copies.length > 0 && (
              <span className="mt-1 block text-muted-foreground" data-testid="clear-copies">
                {UiText.history.clearCopies(copies.copies.length)}
                {copies.folder !== "" && (
                  <>
                    {` ${UiText.history.copiesFolder} `}
                    <LtrText className="selectable break-all font-mono text-xs text-foreground">{copies.folder}</LtrText>
                  </>
                )}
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
