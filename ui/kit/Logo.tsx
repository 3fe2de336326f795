import logoUrl from "../assets/logo.svg";

export function Logo({ size = 32, className }: { size?: number; className?: string }) {
  return (
    <img
      src={logoUrl}
      alt=""
      aria-hidden="true"
      draggable={false}
      width={size}
      height={size}
      className={["select-none", className ?? ""].join(" ")}
    />
  );
}
