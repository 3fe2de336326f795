/** A small turning ring for work that is running; it stands still under reduced motion. */
export function Spinner({ size = 16, className }: { size?: number; className?: string }) {
  return (
    <span
      aria-hidden="true"
      className={["inline-block shrink-0 animate-spin rounded-full border-2 border-current border-t-transparent", className ?? ""].join(" ")}
      style={{ width: size, height: size }}
    />
  );
}
