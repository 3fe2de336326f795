import { format_public_id } from "../scoring/format";
import { LtrText } from "./LtrText";

/** A certificate's public id, written the one way every screen writes it ("ZV-7Q4K2-M8XW"). */
export function PublicId({ id }: { id: string }) {
  return (
    <LtrText className="font-mono">
      <span data-testid="public-id">{format_public_id(id)}</span>
    </LtrText>
  );
}
