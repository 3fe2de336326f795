// PLACEHOLDER: the history screen is built separately. The root already routes here and passes
// the final properties; only the body below is to be replaced.
import { UiText } from "../../texts";
import { PlaceholderScreen } from "../PlaceholderScreen";

export interface HistoryScreenProps {
  onBack: () => void;
  /** Called with the number of entries every time the list is set. */
  onChange: (count: number) => void;
}

export function HistoryScreen({ onBack }: HistoryScreenProps) {
  return <PlaceholderScreen title={UiText.history.title} back={UiText.home} onBack={onBack} />;
}
