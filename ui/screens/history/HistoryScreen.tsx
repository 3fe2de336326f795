// The reports this computer has sent: how far each one's publication got, the claim code or
// certificate address to share, and removing one or all of them from the list. Published
// certificates are not touched by either.
import { useEffect, useState } from "react";
import { CommandBridge } from "../../bridge/command_bridge";
import type { HistoryItem } from "../../bridge/types";
import { Button } from "../../kit/Button";
import { Icon } from "../../kit/Icon";
import { stagger_style } from "../../kit/stagger";
import { use_mounted } from "../../kit/use_mounted";
import { UiText } from "../../texts";
import { ClearHistoryBar } from "./ClearHistoryBar";
import { HistoryEntry } from "./HistoryEntry";
import { history_entry_state, needs_refresh } from "./history_entry";

export interface HistoryScreenProps {
  onBack: () => void;
  /** Called with the number of entries every time the list is set. */
  onChange: (count: number) => void;
}

export function HistoryScreen({ onBack, onChange }: HistoryScreenProps) {
  // null until the first answer: nothing is drawn for the list then.
  const [items, setItems] = useState<HistoryItem[] | null>(null);
  const [refreshing, setRefreshing] = useState(false);
  const live = use_mounted();

  const show = (list: HistoryItem[]) => {
    setItems(list);
    onChange(list.length);
  };

  useEffect(() => {
    CommandBridge.history().then(
      (list) => {
        if (!live.current) return;
        const loaded = Array.isArray(list) ? list : [];
        show(loaded);
        if (!needs_refresh(loaded)) return;
        setRefreshing(true);
        CommandBridge.refreshHistory()
          .then(
            (fresh) => {
              if (live.current && Array.isArray(fresh)) show(fresh);
            },
            () => {},
          )
          .finally(() => {
            if (live.current) setRefreshing(false);
          });
      },
      () => {
        if (live.current) show([]);
      },
    );
    // The list is loaded once per visit (the screen is made anew for each).
  }, []);

  // Remove and clear act on the list as it was drawn when the button was pressed.
  const remove = (drawn: HistoryItem[], sessionId: string) => {
    CommandBridge.removeHistory(sessionId)
      .catch(() => null)
      .then(() => {
        if (live.current) show(drawn.filter((item) => item.sessionId !== sessionId));
      });
  };

  const clear = () => {
    CommandBridge.clearHistory()
      .catch(() => null)
      .then(() => {
        if (live.current) show([]);
      });
  };

  const now = Date.now();
  return (
    <div className="flex min-h-full flex-col gap-7 px-12 py-8" data-testid="history" data-count={items?.length ?? ""}>
      <header className="flex items-start justify-between gap-6">
        <div className="min-w-0">
          <p className="flex animate-rise items-center gap-2 text-sm font-medium text-primary" style={stagger_style(0)}>
            <Icon name="history-linear" />
            {UiText.history.eyebrow}
          </p>
          <h1 className="mt-1 animate-rise text-[1.75rem] font-semibold tracking-tight" style={stagger_style(1)}>
            {UiText.history.title}
          </h1>
          <p className="mt-1 max-w-[40rem] animate-rise text-muted-foreground" style={stagger_style(2)}>
            {UiText.history.body}
          </p>
        </div>
        <Button variant="ghost" onClick={onBack}>
          <Icon name="arrow-right-linear" />
          {UiText.home}
        </Button>
      </header>

      {refreshing && (
        <p className="-my-3 flex items-center gap-2 text-xs text-muted-foreground" data-testid="history-refreshing">
          <Icon name="refresh-linear" className="animate-spin" />
          {UiText.history.refreshing}
        </p>
      )}

      {items !== null && items.length === 0 && (
        <div className="flex animate-rise flex-col items-center gap-4 rounded-3xl border border-dashed px-8 py-12 text-center" style={stagger_style(3)} data-testid="history-empty">
          <span className="grid size-14 place-items-center rounded-full bg-muted text-muted-foreground">
            <Icon name="history-linear" size={24} />
          </span>
          <p className="text-muted-foreground">{UiText.history.empty}</p>
        </div>
      )}

      {items !== null && items.length > 0 && (
        <>
          <ul className="flex flex-col gap-3" data-testid="history-list">
            {items.map((item, i) => (
              <HistoryEntry
                key={`${item.sessionId}-${i}`}
                item={item}
                state={history_entry_state(item, now)}
                index={i}
                onOpen={(url) => void CommandBridge.openUrl(url).catch(() => {})}
                onRemove={() => remove(items, item.sessionId)}
              />
            ))}
          </ul>
          <ClearHistoryBar onClear={clear} />
        </>
      )}
    </div>
  );
}
