/// <reference types="vitest/config" />
import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { font_subset } from "./build/font_subset.ts";
import { solar_icons } from "./build/solar_icons.ts";
import { ICON_NAMES } from "./kit/icon_names.ts";

// The program embeds dist/ as exactly six files with fixed names (see README.md):
// nothing is inlined as a data address, and nothing is split into further chunks.
const ASSET_NAMES: Array<[RegExp, string]> = [
  [/\.css$/, "assets/index.css"],
  [/\.svg$/, "assets/logo.svg"],
  [/^Vazirmatn.*\.woff2$/, "assets/Vazirmatn-Variable.woff2"],
  [/^space-grotesk.*\.woff2$/, "assets/SpaceGrotesk-Variable.woff2"],
];

const ATTRIBUTION =
  "/*! Solar icons by 480 Design, licensed under CC BY 4.0 " +
  "(https://creativecommons.org/licenses/by/4.0/). See ICONS-LICENSE.md. */";

export default defineConfig({
  base: "/",
  plugins: [
    react(),
    tailwindcss(),
    solar_icons(ICON_NAMES),
    font_subset(["assets/Vazirmatn-Variable.woff2", "assets/SpaceGrotesk-Variable.woff2"]),
  ],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    modulePreload: { polyfill: false },
    target: "es2022",
    rollupOptions: {
      // The font subset takes most of the build's time by itself, which is expected.
      checks: { pluginTimings: false },
      output: {
        postBanner: ATTRIBUTION,
        entryFileNames: "assets/index.js",
        chunkFileNames: "assets/[name].js",
        assetFileNames(info) {
          const name = info.names?.[0] ?? info.name ?? "";
          for (const [pattern, file] of ASSET_NAMES) if (pattern.test(name)) return file;
          throw new Error(`unexpected page asset: ${name}`);
        },
      },
    },
  },
  test: {
    include: ["tests/unit/**/*.test.{ts,tsx}"],
    environment: "node",
    // A test that first imports a module compiles it then: on a busy two-processor machine that
    // alone has taken more than the default 5 s. The bound is for a hung test, not for speed.
    testTimeout: 30_000,
    hookTimeout: 30_000,
  },
});
