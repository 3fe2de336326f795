// PLACEHOLDER frame for screens still to be built (history, screen test, cooling test): a title
// and a way back, so the view table can route to them. Delete once the last of them has landed.
import { Button } from "../kit/Button";
import { Icon } from "../kit/Icon";

export function PlaceholderScreen({ title, back, onBack }: { title: string; back: string; onBack: () => void }) {
  return (
    <div className="flex min-h-full flex-col items-center justify-center gap-6 px-12 py-8" data-testid="placeholder-screen">
      <h1 className="animate-rise text-[1.75rem] font-semibold tracking-tight">{title}</h1>
      <Button variant="ghost" onClick={onBack}>
        <Icon name="arrow-right-linear" />
        {back}
      </Button>
    </div>
  );
}
