// PLACEHOLDER: the cooling test screen is built separately. The root already routes here and
// passes the final properties; only the body below is to be replaced.
import { UiText } from "../../texts";
import { PlaceholderScreen } from "../PlaceholderScreen";

export interface CoolingScreenProps {
  onBack: () => void;
}

export function CoolingScreen({ onBack }: CoolingScreenProps) {
  return <PlaceholderScreen title={UiText.cooling.eyebrow} back={UiText.cooling.back} onBack={onBack} />;
}
