// Expected texts fixed once from Node's own ICU data (fa-IR, Persian calendar, Asia/Tehran).
import { describe, expect, it } from "vitest";
import {
  format_bytes_written,
  format_capacity,
  format_clock_time,
  format_date,
  format_date_time,
  format_degrees,
  format_hours,
  format_memory_size,
  format_mhz,
  format_number,
  format_percent,
  format_public_id,
  format_watts,
} from "../../scoring/format";
import { SiteText, UiText } from "../../texts";

const GiB = 1024 ** 3;

describe("formatters", () => {
  it.each([
    ["number, no fraction", () => format_number(1234.56), "۱٬۲۳۵"],
    ["number, one fraction digit", () => format_number(1234.56, 1), "۱٬۲۳۴٫۶"],
    ["number, decimals 0 means none", () => format_number(2.25, 0), "۲"],
    ["number, half away from zero", () => format_number(2.25, 1), "۲٫۳"],
    ["watts below 10 keep one decimal", () => format_watts(9.44), "۹٫۴ وات"],
    ["watts from 10 on are whole", () => format_watts(12.6), "۱۳ وات"],
    ["whole watts below 10", () => format_watts(6), "۶ وات"],
    ["degrees are whole", () => format_degrees(45.05), "۴۵°"],
    ["degrees round half up", () => format_degrees(95.5), "۹۶°"],
    ["date and time in Tehran", () => format_date_time(1700000000000), "۲۴ آبان ۱۴۰۲ ساعت ۰۱:۴۳"],
    ["ISO text across midnight into the new year", () => format_date_time("2025-03-20T20:30:00Z"), "۱ فروردین ۱۴۰۴ ساعت ۰۰:۰۰"],
    ["date only", () => format_date("2025-03-20T20:30:00Z"), "۱ فروردین ۱۴۰۴"],
    ["unreadable time", () => format_date_time("soon"), "—"],
    ["clock time to the second in Tehran", () => format_clock_time(Date.UTC(2025, 2, 1, 20, 35, 2)), "۰۰:۰۵:۰۲"],
    ["unreadable clock time", () => format_clock_time("soon"), "—"],
    ["capacity just below 10^12", () => format_capacity(999_999_999_999), "۱٬۰۰۰ گیگابایت"],
    ["capacity of 10^12", () => format_capacity(1e12), "۱ ترابایت"],
    ["capacity of a 1 TB drive", () => format_capacity(1_000_204_886_016), "۱ ترابایت"],
    ["capacity in gigabytes", () => format_capacity(256_060_514_304), "۲۵۶ گیگابایت"],
    ["capacity with a fraction", () => format_capacity(2.05e12), "۲٫۱ ترابایت"],
    ["memory of 16 GiB", () => format_memory_size(16 * GiB), "۱۶ گیگابایت"],
    ["memory of 1.5 GiB", () => format_memory_size(1.5 * GiB), "۱٫۵ گیگابایت"],
    ["memory below 1 GiB", () => format_memory_size(512 * 1024 ** 2), "۵۱۲ مگابایت"],
    ["written, beyond safe integers", () => format_bytes_written("12345678901234567890123"), "۱۲٬۳۴۵٬۶۷۸٬۹۰۱٫۲ ترابایت"],
    ["written, remainder dropped", () => format_bytes_written("999999999999"), "۹۹۹ گیگابایت"],
    ["written, exactly 1 TB", () => format_bytes_written("1000000000000"), "۱ ترابایت"],
    ["written, below 1 GB", () => format_bytes_written("499999999"), "۰ گیگابایت"],
    ["written, not a number", () => format_bytes_written("12e3"), "—"],
    ["clock in GHz", () => format_mhz(2800), "۲٫۸ گیگاهرتز"],
    ["clock in GHz, rounded", () => format_mhz(4750), "۴٫۸ گیگاهرتز"],
    ["clock in MHz", () => format_mhz(999), "۹۹۹ مگاهرتز"],
    ["23 hours", () => format_hours(23), "۲۳ ساعت"],
    ["36 hours", () => format_hours(36), "۲ روز (۳۶ ساعت)"],
    ["1200 hours", () => format_hours(1200), "۵۰ روز (۱٬۲۰۰ ساعت)"],
    ["public id of eight", () => format_public_id("ab12cd34"), "ZV-ab12c-d34"],
    ["public id of five", () => format_public_id("abcde"), "ZV-abcde-"],
    ["public id of three", () => format_public_id("abc"), "ZV-abc-"],
  ])("%s", (_name, run, expected) => {
    expect(run()).toBe(expected);
  });
});

// The sign stands after the digits in reading order, so on their left, wherever the percentage is
// put: a right-to-left isolate with an Arabic letter mark before the digits, so that the sign
// never joins the number as a left-to-right run.
describe("percent", () => {
  const shown = (digits: string) => `\u2067\u061C${digits}٪\u2069`;

  it.each([
    [84.5, "۸۵"],
    [84.4, "۸۴"],
    [100, "۱۰۰"],
    [0, "۰"],
    [99.5, "۱۰۰"],
  ])("%d is shown as %s with the sign isolated", (n, digits) => {
    expect(format_percent(n)).toBe(shown(digits));
  });

  it("stays isolated inside the texts that carry it", () => {
    const pct = format_percent(97);
    for (const text of [UiText.cooling.ofBase(pct), SiteText.check.healthReplaced(pct), `${SiteText.check.before} ${pct}`]) {
      expect(text).toContain(shown("۹۷"));
      expect(text).not.toContain("\u2066");
    }
  });
});
