// A Solar line icon from the build-time subset; `stroke` overrides the set's line width.
import type { CSSProperties } from "react";
import { Icon as IconifyIcon, addCollection } from "@iconify/react/offline";
import solar from "virtual:solar-icons";
import type { IconName } from "./icon_names";

addCollection(solar);

export interface IconProps {
  name: IconName;
  size?: number;
  stroke?: number;
  className?: string;
  style?: CSSProperties;
}

export function Icon({ name, size = 18, stroke, className, style }: IconProps) {
  const classes = [stroke !== undefined ? "icon-stroke" : "", "shrink-0", className ?? ""].filter(Boolean).join(" ");
  const merged = stroke !== undefined ? ({ ...style, "--icon-stroke": String(stroke) } as CSSProperties) : style;
  return <IconifyIcon icon={`solar:${name}`} width={size} height={size} className={classes} style={merged} aria-hidden="true" />;
}
