import type { CSSProperties } from "react";

/** Sets the entrance animations' step index `--i`. */
export function stagger_style(i: number): CSSProperties {
  return { "--i": i } as CSSProperties;
}
