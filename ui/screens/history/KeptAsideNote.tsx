// Said once, on the screen that follows a change that set aside a file standing in the list's
// place that was not a list: that nothing of it was deleted, and the name it is kept under in the
// same folder.
import { Icon } from "../../kit/Icon";

export function KeptAsideNote({ text, name }: { text: string; name: string }) {
  return (
    <div role="status" className="flex animate-rise gap-3 rounded-2xl border border-warning/40 bg-warning/10 px-4 py-3 text-sm" data-testid="history-kept-aside">
      <Icon name="file-check-linear" size={20} className="mt-0.5 shrink-0 text-warning-foreground" />
      <div className="min-w-0">
        <p>{text}</p>
        <p dir="ltr" className="selectable mt-1 w-fit max-w-full break-words font-mono text-xs" data-testid="history-kept-aside-name">
          {name}
        </p>
      </div>
    </div>
  );
}
