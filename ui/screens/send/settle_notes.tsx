// What the done screen says of a send settled after its upload got no usable answer: the server
// holds the report, but the grade in its lost answer is not known here; or the report's record
// stands in the list still marked as not confirmed, because marking it failed.
import { Icon } from "../../kit/Icon";
import { UiText } from "../../texts";

/** The done screen's faces, each with its own button to where the grade is seen (or none). */
export type DoneFace = "waiting" | "published" | "expired";

/**
 * Stands in the seal's place: a seal with «?» would say the server could not grade the report.
 * Where the grade is seen is said by the button the face shows.
 */
export function GradeUnknownNote({ face }: { face: DoneFace }) {
  return (
    <div className="flex flex-col gap-2 rounded-3xl border border-dashed border-gold/50 bg-card p-5 text-sm" data-testid="grade-unknown">
      <Icon name="question-circle-linear" size={28} className="text-gold-ink" />
      <p className="font-semibold">{UiText.done.gradeUnknownTitle}</p>
      <p className="text-muted-foreground">{UiText.done.gradeUnknownBody}</p>
      <p className="text-muted-foreground" data-testid="grade-unknown-where">
        {UiText.done.gradeUnknownWhere[face]}
      </p>
    </div>
  );
}

/**
 * The record is in the list, marked «تأییدنشده»; the list's refresh asks the server again and
 * marks it. Unlike the not-kept note nothing is lost, so it warns without alarm. The reason is the
 * program's English text, set apart left to right.
 */
export function RecordNotSettledNote({ reason }: { reason: string }) {
  return (
    <div role="status" className="flex gap-3 rounded-2xl border border-warning/40 bg-warning/10 px-4 py-3 text-sm" data-testid="record-not-settled">
      <Icon name="history-linear" size={20} className="mt-0.5 text-warning-foreground" />
      <div className="min-w-0 flex-1">
        <p>{UiText.done.recordNotSettled}</p>
        <p className="mt-1 text-xs text-muted-foreground">
          {UiText.done.recordNotSettledWhy}{" "}
          <bdi dir="ltr" className="selectable break-words" data-testid="record-not-settled-reason">
            {reason}
          </bdi>
        </p>
      </div>
    </div>
  );
}
