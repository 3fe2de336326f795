import type { ReactNode } from "react";

/** A left-to-right run (Latin text, numbers, codes, serials, addresses) inside the page. */
export function LtrText({ children, className }: { children?: ReactNode; className?: string }) {
  return (
    <bdi dir="ltr" className={className} style={{ unicodeBidi: "isolate" }}>
      {children}
    </bdi>
  );
}
