// Build-time subset of the Solar icon set: a virtual module holding only the icons the page
// names, keyed by those names. A name the set does not hold stops the build.
import { createRequire } from "node:module";
import type { Plugin } from "vite";

const VIRTUAL_ID = "virtual:solar-icons";
const RESOLVED_ID = "\0" + VIRTUAL_ID;

// Names the page uses that the set lacks, drawn with the closest icon the set has.
export const ICON_SUBSTITUTES: Record<string, string> = {
  "fingerprint-linear": "user-id-linear",
  "plug-linear": "socket-linear",
  "wrench-linear": "settings-minimalistic-linear",
};

interface IconData {
  body: string;
  width?: number;
  height?: number;
}
interface IconSet {
  prefix: string;
  icons: Record<string, IconData>;
  aliases?: Record<string, { parent: string; [key: string]: unknown }>;
  width?: number;
  height?: number;
}

function find_icon(set: IconSet, name: string): IconData | undefined {
  let current = name;
  for (let depth = 0; depth < 8; depth++) {
    const icon = set.icons[current];
    if (icon) return icon;
    const alias = set.aliases?.[current];
    // An alias that transforms its parent (flip, rotate) would need those transforms applied.
    if (!alias || Object.keys(alias).length !== 1) return undefined;
    current = alias.parent;
  }
  return undefined;
}

export function build_icon_subset(set: IconSet, names: readonly string[]): IconSet {
  const icons: Record<string, IconData> = {};
  const unknown: string[] = [];
  for (const name of names) {
    const icon = find_icon(set, ICON_SUBSTITUTES[name] ?? name);
    if (icon) icons[name] = icon;
    else unknown.push(name);
  }
  if (unknown.length > 0) {
    throw new Error(`unknown Solar icon name(s): ${unknown.join(", ")}`);
  }
  return { prefix: set.prefix, icons, width: set.width, height: set.height };
}

export function solar_icons(names: readonly string[]): Plugin {
  return {
    name: "zorvan-solar-icons",
    resolveId(id) {
      return id === VIRTUAL_ID ? RESOLVED_ID : null;
    },
    load(id) {
      if (id !== RESOLVED_ID) return null;
      const require = createRequire(import.meta.url);
      const set = require("@iconify-json/solar/icons.json") as IconSet;
      return `export default ${JSON.stringify(build_icon_subset(set, names))};`;
    },
  };
}
