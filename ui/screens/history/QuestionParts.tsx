// The pieces both questions of the history share ("remove this report?", "clear the list?"):
// how far a question got, its two answers and the note when the program could not do it.
import type { MouseEvent } from "react";
import { Button } from "../../kit/Button";
import { Icon } from "../../kit/Icon";
import { UiText } from "../../texts";
import type { HistoryFailureCause } from "./history_failure";

/** Where a removal or clearing stands: not asked, asked, sent to the program, or refused by it. */
export type QuestionView = "none" | "asking" | "working" | "failed";

export const is_asked = (view: QuestionView) => view === "asking" || view === "working";

/**
 * The answers, confirm first and cancel at the end: the end is where the button that asked stood,
 * so a second click there cancels. The confirm also ignores a click that is the second or third of
 * a double click, whatever stands under the pointer by then. The cancel takes the focus, so that
 * Enter pressed twice asks and then cancels.
 */
export function AnswerButtons({ yes, view, onConfirm, onCancel }: { yes: string; view: QuestionView; onConfirm: () => void; onCancel: () => void }) {
  const working = view === "working";
  const confirm = (event: MouseEvent) => {
    if (event.detail > 1) return;
    onConfirm();
  };
  return (
    <div className="flex shrink-0 items-center gap-2">
      <Button variant="copper" disabled={working} onClick={confirm} data-testid="question-yes">
        {yes}
      </Button>
      <Button variant="ghost" disabled={working} onClick={onCancel} autoFocus data-testid="question-cancel">
        {UiText.history.cancel}
      </Button>
    </div>
  );
}

/**
 * What a refusal adds to its note, in Persian: who has the list's file or why it could not be
 * used, or that a report arrived since the list was shown. Nothing for a cause the page does not know.
 */
export function refusal_detail(cause: HistoryFailureCause | null): string | null {
  if (cause === null || cause === "other") return null;
  if (cause === "newReport") return UiText.history.clearChanged;
  return UiText.history[cause];
}

/** A refused removal or clearing: said where it was asked, until the next question. */
export function FailedNote({ text, detail = null, testId }: { text: string; detail?: string | null; testId: string }) {
  return (
    <div role="alert" className="flex items-start gap-2 text-sm text-copper" data-testid={testId}>
      <Icon name="danger-triangle-linear" className="mt-0.5" />
      <p>
        <span data-testid={`${testId}-text`}>{text}</span>
        {detail && (
          <span className="mt-0.5 block text-foreground" data-testid={`${testId}-detail`}>
            {detail}
          </span>
        )}
      </p>
    </div>
  );
}
