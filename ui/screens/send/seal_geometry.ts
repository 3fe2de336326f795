// The geometry of the grade seal: its tick positions and the guilloche rosettes that a public id
// turns into a pattern of its own, so two seals of one certificate always look alike.

export const SEAL_CENTRE = 120;

/** 32-bit FNV-1a over the UTF-16 code units (for ASCII text the same as over the bytes). */
export function hash_public_id(text: string): number {
  let h = 2_166_136_261;
  for (let i = 0; i < text.length; i++) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 16_777_619) >>> 0;
  }
  return h >>> 0;
}

const fixed = (n: number) => n.toFixed(2);

/** Tick k of 60, at radius r, starting at the top and running clockwise. */
export function seal_point(k: number, r: number): { x: string; y: string } {
  const a = (k / 60) * 2 * Math.PI - Math.PI / 2;
  return { x: fixed(SEAL_CENTRE + r * Math.cos(a)), y: fixed(SEAL_CENTRE + r * Math.sin(a)) };
}

/** A closed wave around the origin between radii a and b: `lobes` lobes with one overtone. */
export function rosette_path(lobes: number, a: number, b: number, harmonic: number, segments: number): string {
  const mid = (a + b) / 2;
  const amplitude = (b - a) / 2;
  let d = "";
  for (let k = 0; k <= segments; k++) {
    const t = (k / segments) * 2 * Math.PI;
    const rho = mid + amplitude * (0.78 * Math.sin(lobes * t) + 0.22 * Math.sin(harmonic * lobes * t));
    d += `${k === 0 ? "M" : "L"}${fixed(rho * Math.cos(t))} ${fixed(rho * Math.sin(t))}`;
  }
  return d + "Z";
}

export interface RosetteLayer {
  d: string;
  /** The first copy's turn, in degrees with two decimals. */
  first: string;
  /** Each further copy's turn relative to the first, in degrees with two decimals. */
  copies: string[];
}

function layer(d: string, base: number, step: number, count: number): RosetteLayer {
  const angles = Array.from({ length: count }, (_, j) => base + (step * j) / count);
  return { d, first: fixed(angles[0]), copies: angles.slice(1).map((a) => fixed(a - angles[0])) };
}

/** The two guilloche layers of a public id; seals without one all share the pattern of "zorvan". */
export function seal_rosettes(id: string, inner: number, outer: number): [RosetteLayer, RosetteLayer] {
  const h = hash_public_id(id === "" ? "zorvan" : id);
  const lobes = 9 + 2 * (h % 4);
  const base = (h >>> 8) % 360;
  const inset = 0.18 * (outer - inner);
  return [
    layer(rosette_path(lobes, inner, outer, 3, 24 * lobes), base, 360 / lobes, 10),
    layer(rosette_path(lobes + 4, inner + inset, outer - inset, 2, 20 * (lobes + 4)), base, 360 / (lobes + 4), 5),
  ];
}

/** How many of the 60 ticks a score lights. */
export function lit_ticks(score: number | null): number {
  if (score === null || !Number.isFinite(score)) return 0;
  return Math.min(60, Math.max(0, Math.round((score / 100) * 60)));
}

const LETTER_COLOURS: Record<string, string> = {
  "A+": "var(--success)",
  A: "var(--success)",
  B: "var(--primary)",
  C: "var(--warning)",
  D: "var(--copper)",
};

export function is_grade_letter(letter: string | null): letter is "A+" | "A" | "B" | "C" | "D" {
  return letter !== null && Object.prototype.hasOwnProperty.call(LETTER_COLOURS, letter);
}

export function grade_colour(letter: string | null): string {
  return is_grade_letter(letter) ? LETTER_COLOURS[letter] : "var(--muted-foreground)";
}

/**
 * The letter's own ink: its grade's colour, but for "C", whose warning amber reads as a tick and
 * not as a letter on the seal's white face: the warning's text colour, as the list's grade circle
 * writes it.
 */
export function grade_ink(letter: string | null): string {
  return letter === "C" ? "var(--warning-foreground)" : grade_colour(letter);
}
