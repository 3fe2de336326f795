// Build-time subset of the page's two faces: each keeps the characters the built page itself
// writes (every text of the script, the style sheet and the page) and every character a
// report can bring in from the machine (model names, serials, vendor texts) or the Persian
// number and date formats produce, and nothing else. The variable weight axis is kept whole,
// and every layout feature with the glyphs it reaches (joining forms, marks, ligatures), so
// text draws as with the whole face. The result is written in WOFF2 under the same name.
import { createRequire } from "node:module";
import type { Plugin } from "vite";

/** Characters a report or a formatted value can show whatever the page's own texts hold. */
export const REPORT_RANGES: ReadonlyArray<readonly [number, number]> = [
  [0x0020, 0x007e], // Basic Latin: model names, serials, codes, addresses
  [0x00a0, 0x00ff], // Latin-1: no-break space, punctuation, signs, accented letters of vendor names
  [0x0600, 0x06ff], // Arabic block: Persian and Arabic letters, both kinds of digits, Arabic punctuation
  [0x2000, 0x206f], // general punctuation: joiners, direction marks and isolates, dashes, quotes, spaces
  [0x2212, 0x2212], // the minus sign of formatted negative numbers
];

/** The code points to keep: those of the given texts (controls left out) and the report ranges. */
export function subset_code_points(texts: readonly string[]): number[] {
  const points = new Set<number>();
  for (const [first, last] of REPORT_RANGES) for (let c = first; c <= last; c++) points.add(c);
  for (const text of texts) {
    for (const ch of text) {
      const c = ch.codePointAt(0)!;
      if (c >= 0x20 && !(c >= 0x7f && c < 0xa0)) points.add(c);
    }
  }
  return [...points].sort((a, b) => a - b);
}

type SubsetFont = (font: Buffer, text: string, options: { targetFormat: "woff2" }) => Promise<Buffer>;

/** Subsets the emitted fonts whose file names are given, after every other file is written. */
export function font_subset(fonts: readonly string[]): Plugin {
  return {
    name: "zorvan-font-subset",
    enforce: "post",
    async generateBundle(_options, bundle) {
      const texts: string[] = [];
      for (const file of Object.values(bundle)) {
        if (file.type === "chunk") texts.push(file.code);
        else if (typeof file.source === "string") texts.push(file.source);
        else if (/\.(css|html|svg)$/.test(file.fileName)) texts.push(new TextDecoder().decode(file.source));
      }
      const keep = String.fromCodePoint(...subset_code_points(texts));
      const subset = createRequire(import.meta.url)("subset-font") as SubsetFont;
      for (const name of fonts) {
        const file = bundle[name];
        if (!file || file.type !== "asset") throw new Error(`font to subset not in the build: ${name}`);
        file.source = new Uint8Array(await subset(Buffer.from(file.source as Uint8Array), keep, { targetFormat: "woff2" }));
      }
    },
  };
}
