// PLACEHOLDER: the screen test is built separately. The root already routes here and passes the
// final properties; only the body below is to be replaced.
import type { ScreenTestResult } from "../../bridge/types";
import { UiText } from "../../texts";
import { PlaceholderScreen } from "../PlaceholderScreen";

export interface ScreenTestScreenProps {
  /** Called with the finished record when the seller saves it. */
  onDone: (test: ScreenTestResult) => void;
  /** Leaves without a result; the root returns to where the test was opened from. */
  onCancel: () => void;
}

export function ScreenTestScreen({ onCancel }: ScreenTestScreenProps) {
  return <PlaceholderScreen title={UiText.screenTest.title} back={UiText.screenTest.back} onBack={onCancel} />;
}
