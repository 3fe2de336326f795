// The shipped faces are subsets made at build time: they must hold every character the page
// writes and every character a report can show, draw them as the whole faces do, and hold
// nothing else.
import { readFile } from "node:fs/promises";
import { createRequire } from "node:module";
import { join } from "node:path";
import { convert } from "fontverter";
import * as hb from "harfbuzzjs";
import { assert, dist, equal, test } from "./harness.mjs";

const require = createRequire(import.meta.url);
const FACES = [
  { shipped: "assets/Vazirmatn-Variable.woff2", whole: require.resolve("vazirmatn/fonts/webfonts/Vazirmatn[wght].woff2") },
  {
    shipped: "assets/SpaceGrotesk-Variable.woff2",
    whole: require.resolve("@fontsource-variable/space-grotesk/files/space-grotesk-latin-wght-normal.woff2"),
  },
];

// What a report or a formatted value can bring in besides the page's own texts: Basic Latin and
// Latin-1 (model names, serials, vendor names), the Arabic block (Persian and Arabic letters,
// Persian and Arabic-Indic digits and separators), general punctuation (joiners, direction
// marks and isolates) and the minus sign.
const REPORT_RANGES = [
  [0x20, 0x7e],
  [0xa0, 0xff],
  [0x600, 0x6ff],
  [0x2000, 0x206f],
  [0x2212, 0x2212],
];

async function face_of(bytes) {
  const sfnt = await convert(Buffer.from(bytes), "sfnt");
  return new hb.Face(new hb.Blob(new Uint8Array(sfnt)));
}

async function page_text() {
  const files = ["index.html", "assets/index.js", "assets/index.css"];
  return (await Promise.all(files.map((file) => readFile(join(dist, file), "utf8")))).join("");
}

function shaped(face, text, weight) {
  const font = new hb.Font(face);
  font.setVariations([new hb.Variation("wght", weight)]);
  const buffer = new hb.Buffer();
  buffer.addText(text);
  buffer.guessSegmentProperties();
  hb.shape(font, buffer);
  return buffer.getGlyphInfos().map((info, i) => {
    const p = buffer.getGlyphPositions()[i];
    return [info.cluster, p.x_advance, p.x_offset, p.y_offset];
  });
}

test("the shipped faces hold the page's and the reports' characters and no others", async () => {
  const text = await page_text();
  const wanted = new Set([...text].map((c) => c.codePointAt(0)).filter((c) => c >= 0x20 && !(c >= 0x7f && c < 0xa0)));
  for (const [first, last] of REPORT_RANGES) for (let c = first; c <= last; c++) wanted.add(c);
  for (const { shipped, whole } of FACES) {
    const subset = await face_of(await readFile(join(dist, shipped)));
    const full = await face_of(await readFile(whole));
    const has = [...subset.collectUnicodes()].sort((a, b) => a - b);
    const expected = [...full.collectUnicodes()].filter((c) => wanted.has(c)).sort((a, b) => a - b);
    equal(has, expected, `${shipped}: characters`);
    assert(has.length < full.collectUnicodes().length, `${shipped}: the whole face was shipped`);
    equal(subset.getAxisInfos().wght, full.getAxisInfos().wght, `${shipped}: weight axis`);
  }
}, { noBrowser: true });

test("the shipped body face shapes the page's Persian texts as the whole face does", async () => {
  // Every Persian run of the script (joining forms, marks, ligatures and digits), and report-like
  // Latin with Persian digits around it, at the lightest, the body and the heaviest weight used.
  const runs = [...new Set((await page_text()).match(/[\u0600-\u06ff\u200c\u200d][\u0600-\u06ff\u200c\u200d ]*/g))];
  runs.push("Lenovo ThinkPad T14s Gen 3 · SN: PF3A9-ÄÖÜ é ۱۲٫۵٪", "گواهی سلامت ۱۴۰۳/۰۹/۲۴ − ٬");
  assert(runs.length > 50, `only ${runs.length} Persian runs found in the script`);
  const [{ shipped, whole }] = FACES;
  const subset = await face_of(await readFile(join(dist, shipped)));
  const full = await face_of(await readFile(whole));
  for (const weight of [300, 400, 900]) {
    for (const run of runs) equal(shaped(subset, run, weight), shaped(full, run, weight), `"${run}" at weight ${weight}`);
  }
}, { noBrowser: true });
