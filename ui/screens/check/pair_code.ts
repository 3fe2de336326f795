// The six-digit pairing code as typed or pasted: Persian and Arabic-Indic digits count, every
// other character is dropped, and only the first six digits are kept.
import { to_ascii_digits } from "../../scoring/text";

export const CODE_LENGTH = 6;

export function normalize_code(text: string): string {
  return to_ascii_digits(text).replace(/[^0-9]/g, "").slice(0, CODE_LENGTH);
}
