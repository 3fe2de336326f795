import type { ButtonHTMLAttributes, ReactNode, Ref } from "react";

export type ButtonVariant = "primary" | "gold" | "copper" | "outline" | "ghost";
export type ButtonSize = "md" | "lg";

const VARIANTS: Record<ButtonVariant, string> = {
  primary: "bg-primary text-primary-foreground hover:brightness-110 active:brightness-95",
  gold: "bg-gold text-frame-deep hover:brightness-105",
  copper: "bg-copper text-on-status hover:brightness-110",
  outline: "border border-foreground/15 bg-card text-foreground hover:bg-muted",
  ghost: "text-muted-foreground hover:bg-muted hover:text-foreground",
};

const SIZES: Record<ButtonSize, string> = {
  lg: "h-[52px] px-7 text-base",
  md: "h-10 px-[18px] text-sm",
};

export interface ButtonProps extends Omit<ButtonHTMLAttributes<HTMLButtonElement>, "type"> {
  children?: ReactNode;
  variant?: ButtonVariant;
  size?: ButtonSize;
  ref?: Ref<HTMLButtonElement>;
}

export function Button({ children, variant = "primary", size = "md", className, ...rest }: ButtonProps) {
  const classes = [
    "inline-flex items-center justify-center gap-2 rounded-full font-medium whitespace-nowrap",
    "transition-all duration-200 [&_svg]:size-[18px] [&_svg]:shrink-0",
    "disabled:pointer-events-none disabled:opacity-50",
    VARIANTS[variant],
    SIZES[size],
    className ?? "",
  ].join(" ");
  return (
    <button {...rest} type="button" className={classes}>
      {children}
    </button>
  );
}
