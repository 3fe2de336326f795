// Numbers, sizes, clocks, hours and dates as the page shows them: Persian digits ("fa-IR"), the
// Persian solar calendar and Tehran time.
import { round_half_up } from "./config";

const LOCALE = "fa-IR";
const CALENDAR_LOCALE = "fa-IR-u-ca-persian";
const TIME_ZONE = "Asia/Tehran";

// Intl rounds the last shown digit half away from zero, which is what the page wants.
const whole = new Intl.NumberFormat(LOCALE, { maximumFractionDigits: 0 });
const oneDecimal = new Intl.NumberFormat(LOCALE, { maximumFractionDigits: 1 });
const dateTime = new Intl.DateTimeFormat(CALENDAR_LOCALE, {
  timeZone: TIME_ZONE,
  year: "numeric",
  month: "long",
  day: "numeric",
  hour: "2-digit",
  minute: "2-digit",
  hourCycle: "h23",
});
const clockTime = new Intl.DateTimeFormat(LOCALE, {
  timeZone: TIME_ZONE,
  hour: "2-digit",
  minute: "2-digit",
  second: "2-digit",
  hourCycle: "h23",
});
const dateOnly = new Intl.DateTimeFormat(CALENDAR_LOCALE, {
  timeZone: TIME_ZONE,
  year: "numeric",
  month: "long",
  day: "numeric",
});

export function format_number(n: number, decimals?: number): string {
  return (decimals ? oneDecimal : whole).format(n);
}

// A percentage reads "number, then ٪" in Persian, so the sign stands after the digits in reading
// order: on their left. Left to the bidi algorithm, the sign lands on the left after a Persian
// word and on the right at the start of a line or inside a left-to-right run. The Arabic letter
// mark makes the digits Arabic numbers, which a following sign never joins, and the right-to-left
// isolate keeps the surroundings from deciding: the sign is on the left wherever the text goes.
const RLI = "\u2067";
const PDI = "\u2069";
const ARABIC_LETTER_MARK = "\u061C";
export const PERCENT_SIGN = "٪";

export function format_percent(n: number): string {
  return RLI + ARABIC_LETTER_MARK + whole.format(round_half_up(n)) + PERCENT_SIGN + PDI;
}

/** Milliseconds since 1970 or an ISO-8601 text; an unreadable time shows as "—". */
function to_date(t: number | string): Date | null {
  const date = new Date(t);
  return Number.isNaN(date.getTime()) ? null : date;
}

export function format_date_time(t: number | string): string {
  const date = to_date(t);
  return date ? dateTime.format(date) : "—";
}

export function format_date(t: number | string): string {
  const date = to_date(t);
  return date ? dateOnly.format(date) : "—";
}

/** The time of day to the second, as "۱۴:۰۵:۳۲": two tries a few seconds apart read apart. */
export function format_clock_time(t: number | string): string {
  const date = to_date(t);
  return date ? clockTime.format(date) : "—";
}

export function format_capacity(bytes: number): string {
  if (bytes >= 1e12) return `${format_number(bytes / 1e12, 1)} ترابایت`;
  return `${format_number(round_half_up(bytes / 1e9))} گیگابایت`;
}

export function format_memory_size(bytes: number): string {
  const g = bytes / 1024 ** 3;
  if (g >= 1) return `${format_number(g, 1)} گیگابایت`;
  return `${format_number(round_half_up(bytes / 1024 ** 2))} مگابایت`;
}

/** Bytes written as the drive reports them: a whole decimal text of any size. */
export function format_bytes_written(text: string): string {
  if (!/^\d+$/.test(text)) return "—";
  const gigabytes = BigInt(text) / 1_000_000_000n;
  const t = Number(gigabytes) / 1000;
  if (t >= 1) return `${format_number(t, 1)} ترابایت`;
  return `${format_number(round_half_up(t * 1000))} گیگابایت`;
}

export function format_mhz(mhz: number): string {
  if (mhz >= 1000) return `${format_number(mhz / 1000, 1)} گیگاهرتز`;
  return `${format_number(mhz)} مگاهرتز`;
}

export function format_hours(h: number): string {
  if (h < 24) return `${format_number(h)} ساعت`;
  return `${format_number(round_half_up(h / 24))} روز (${format_number(h)} ساعت)`;
}

export function format_public_id(id: string): string {
  const chars = [...id];
  return `ZV-${chars.slice(0, 5).join("")}-${chars.slice(5).join("")}`;
}

/** Watts: one decimal at most below 10 W, none from 10 W on. */
export function format_watts(w: number): string {
  return `${w < 10 ? format_number(w, 1) : format_number(w)} وات`;
}

/** A temperature rounded to whole degrees. */
export function format_degrees(c: number): string {
  return `${format_number(round_half_up(c))}°`;
}
