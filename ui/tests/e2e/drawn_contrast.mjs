// Contrast of the texts as the window draws them: each text's colour (its alpha, an SVG text's fill
// opacity and the opacity of everything around it included) against the pixels drawn behind its
// glyphs, read from a picture taken with every text made transparent. A gradient or a tint under
// the text counts as drawn, whatever the style sheet says; the ratio kept is the one against the
// worst part of the ground (its 5th percentile, so one stray pixel of a border does not decide).
//
// The steps run inside the page and take no closure, so the same judgement serves the browser suite
// (a screenshot of headless Chromium) and the real window (a grab from the X server, where the web
// view draws the page): `in_page` turns each into a script either driver can run.

/** Body-size text needs this much against its ground. */
export const LEAST_RATIO = 4.5;

/** Every visible text: its first characters, its ink as sRGB bytes and alpha, and its line boxes. */
export function collect_texts() {
  // A focus ring is no ground of a text.
  document.activeElement?.blur?.();
  const found = [];
  const canvas = document.createElement("canvas");
  canvas.width = canvas.height = 1;
  const ctx = canvas.getContext("2d", { willReadFrequently: true });
  // Any CSS colour (color-mix, oklch, …) as sRGB bytes and alpha, as the engine converts it.
  const rgba = (css) => {
    ctx.clearRect(0, 0, 1, 1);
    ctx.fillStyle = "#000";
    ctx.fillStyle = css;
    ctx.fillRect(0, 0, 1, 1);
    const [r, g, b, a] = ctx.getImageData(0, 0, 1, 1).data;
    return [r, g, b, a / 255];
  };
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const element = node.parentElement;
    if (!element || !node.data.trim()) continue;
    // Decoration and controls that cannot be used now are not read as text.
    if (element.closest("[aria-hidden=true], :disabled, [aria-disabled=true], [inert]")) continue;
    const style = getComputedStyle(element);
    if (style.visibility !== "visible") continue;
    let opacity = 1;
    for (let e = element; e; e = e.parentElement) opacity *= Number(getComputedStyle(e).opacity);
    const range = document.createRange();
    range.selectNodeContents(node);
    const rects = [...range.getClientRects()]
      .map((r) => [Math.max(0, r.left), Math.max(0, r.top), Math.min(innerWidth, r.right), Math.min(innerHeight, r.bottom)])
      .filter(([l, t, r, b]) => r - l >= 2 && b - t >= 2)
      // Only a line that shows whole: one scrolled out of its area, or partly, is not drawn there.
      .filter(([l, t, r, b]) => {
        for (let e = element.parentElement; e; e = e.parentElement) {
          const clip = getComputedStyle(e);
          if (clip.overflowX === "visible" && clip.overflowY === "visible") continue;
          const box = e.getBoundingClientRect();
          if (t < box.top - 0.5 || b > box.bottom + 0.5 || l < box.left - 0.5 || r > box.right + 0.5) return false;
        }
        return true;
      });
    if (rects.length === 0) continue;
    const svg = element instanceof SVGElement;
    const ink = svg ? rgba(style.fill) : rgba(style.color);
    ink[3] *= opacity * (svg ? Number(style.fillOpacity) : 1);
    found.push({ text: node.data.trim().slice(0, 40), ink, rects });
  }
  return found;
}

/**
 * Makes every text and glyph transparent (style attributes set through the object model, which the
 * page's security policy allows), so a picture shows the ground alone; `show_texts` puts them back.
 */
export function hide_texts() {
  for (const a of document.getAnimations()) if (a.effect?.getTiming().iterations !== Infinity) a.finish();
  for (const e of document.querySelectorAll("*")) {
    e.dataset.contrastStyle = e.getAttribute("style") ?? "";
    e.style.setProperty("color", "transparent", "important");
    e.style.setProperty("-webkit-text-fill-color", "transparent", "important");
    e.style.setProperty("text-shadow", "none", "important");
    // At once: a colour that eased out would still be drawn when the picture is taken.
    e.style.setProperty("transition", "none", "important");
    if (e instanceof SVGTextContentElement) e.style.setProperty("fill", "transparent", "important");
  }
}

export function show_texts() {
  for (const e of document.querySelectorAll("[data-contrast-style]")) {
    const kept = e.dataset.contrastStyle;
    delete e.dataset.contrastStyle;
    if (kept) e.setAttribute("style", kept);
    else e.removeAttribute("style");
  }
}

/**
 * The texts under `least` against the ground of the picture (a PNG in base64 of the page's whole
 * viewport, at any scale), as "where: «text» ratio:1" lines.
 */
export async function judge_texts({ png, texts, least, where }) {
  const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
  const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
  const canvas = document.createElement("canvas");
  canvas.width = bitmap.width;
  canvas.height = bitmap.height;
  const ctx = canvas.getContext("2d", { willReadFrequently: true });
  ctx.drawImage(bitmap, 0, 0);
  const scale = bitmap.width / innerWidth;
  const luminance = (c) =>
    c
      .slice(0, 3)
      .map((v) => v / 255)
      .map((v) => (v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4))
      .reduce((sum, v, i) => sum + v * [0.2126, 0.7152, 0.0722][i], 0);
  const ratio = (x, y) => {
    const [a, b] = [luminance(x), luminance(y)].sort((p, q) => q - p);
    return (a + 0.05) / (b + 0.05);
  };
  const low = [];
  for (const { text, ink, rects } of texts) {
    const ratios = [];
    for (const [l, t, r, b] of rects) {
      const [x, y] = [Math.round(l * scale), Math.round(t * scale)];
      const [w, h] = [Math.max(1, Math.round((r - l) * scale)), Math.max(1, Math.round((b - t) * scale))];
      const data = ctx.getImageData(x, y, w, h).data;
      for (let i = 0; i < data.length; i += 4) {
        const ground = [data[i], data[i + 1], data[i + 2]];
        const drawn = [0, 1, 2].map((k) => ink[k] * ink[3] + ground[k] * (1 - ink[3]));
        ratios.push(ratio(drawn, ground));
      }
    }
    ratios.sort((p, q) => p - q);
    const worst = ratios[Math.floor(ratios.length * 0.05)];
    if (worst < least) low.push(`${where}: «${text}» ${worst.toFixed(2)}:1`);
  }
  return low;
}

/**
 * A WebDriver script that runs one of the steps above in the page with its argument; asynchronous
 * scripts hand their result to the callback WebDriver passes last.
 */
export const in_page = (step) => `return (${step.toString()})(arguments[0]);`;
export const in_page_async = (step) => `const done = arguments[arguments.length - 1]; (${step.toString()})(arguments[0]).then(done, (e) => done(String(e)));`;

/** The texts under 4.5:1 in headless Chromium, as "where: «text» ratio:1" lines; `where` names the screen. */
export async function low_contrast_texts(page, where) {
  await page.evaluate(() => document.fonts.ready);
  await page.evaluate(() => {
    for (const a of document.getAnimations()) if (a.effect?.getTiming().iterations !== Infinity) a.finish();
  });
  const texts = await page.evaluate(collect_texts);
  await page.evaluate(hide_texts);
  const png = (await page.screenshot()).toString("base64");
  await page.evaluate(show_texts);
  return page.evaluate(judge_texts, { png, texts, least: LEAST_RATIO, where });
}
