// The copies of the list's file set aside earlier that are still in the data folder: named, with
// the folder they are in, since they may hold the claim codes of earlier reports and the program
// never deletes them. Names and folder read left to right inside the Persian text.
import type { HistoryCopies } from "../../bridge/types";
import { Icon } from "../../kit/Icon";
import { LtrText } from "../../kit/LtrText";
import { UiText } from "../../texts";

export function KeptCopiesNote({ copies }: { copies: HistoryCopies }) {
  return (
    <section className="flex animate-rise gap-3 rounded-2xl border bg-muted/40 px-4 py-3 text-sm" data-testid="history-copies" aria-labelledby="history-copies-title">
      <Icon name="file-check-linear" size={20} className="mt-0.5 shrink-0 text-muted-foreground" />
      <div className="min-w-0">
        <h2 id="history-copies-title" className="font-medium">
          {UiText.history.copiesTitle}
        </h2>
        <p className="mt-1 text-muted-foreground" data-testid="history-copies-body">
          {UiText.history.copiesBody}
        </p>
        <ul className="mt-2 flex flex-col gap-0.5">
          {copies.copies.map((name) => (
            <li key={name} data-testid="history-copy-name">
              <LtrText className="selectable break-words font-mono text-xs">
                {name}
              </LtrText>
            </li>
          ))}
        </ul>
        {copies.folder !== "" && (
          <p className="mt-2 text-xs text-muted-foreground" data-testid="history-copies-folder">
            {UiText.history.copiesFolder}{" "}
            <LtrText className="selectable break-all font-mono text-foreground">{copies.folder}</LtrText>
          </p>
        )}
      </div>
    </section>
  );
}
