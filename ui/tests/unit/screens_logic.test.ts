import { describe, expect, it } from "vitest";
import type { CheckHealth, CheckResult } from "../../bridge/types";
import { failure_icon, failure_words, short_reference } from "../../app/FailureScreen";
import { battery_care_tips, charge_limit_for } from "../../screens/care/battery_care";
import { health_line, is_serious_change, normalize_check_result, read_check_result } from "../../screens/check/check_result";
import { part_size } from "../../screens/check/CheckResultScreen";
import { normalize_code } from "../../screens/check/pair_code";
import { pairing_message } from "../../screens/check/PairCodeScreen";
import { split_brand_model, tidy_cpu_name, tidy_gpu_name } from "../../screens/scan/device_names";
import { bus_label, unread_drives_are_sata } from "../../screens/scan/drive_bus";
import { scan_progress, unread_parts } from "../../screens/scan/scan_parts";
import { seal_label, seal_ring_text } from "../../screens/send/GradeSeal";
import { check_failed_why, check_line, type CheckState } from "../../screens/send/MaybeSentScreen";
import { not_kept_cause } from "../../screens/send/not_kept_cause";
import { final_poll } from "../../screens/send/publication";
import { hash_public_id, lit_ticks, rosette_path, seal_rosettes } from "../../screens/send/seal_geometry";
import { UiText } from "../../texts";
import { drive, locked_hdd, scan, smart } from "../fixtures/scan_report.mjs";

describe("scan progress", () => {
  it("steps one part at a time and holds the storage part at 86 % until the answer", () => {
    const percents = [0, 1, 2, 3, 4, 5, 6, 7, 20].map((n) => scan_progress(n, null).percent);
    expect(percents).toEqual([0, 14, 29, 43, 57, 71, 86, 86, 86]);
    expect(scan_progress(20, null).rows).toEqual(["done", "done", "done", "done", "done", "done", "active"]);
    const done = scan_progress(20, scan());
    expect(done).toMatchObject({ current: 7, percent: 100, complete: true });
  });

  it("marks a part failed only once the answer says so", () => {
    const report = scan({ display: { ...scan().display, status: "error", reason: "x" }, gpus: [] });
    expect(scan_progress(5, null).rows[4]).toBe("done");
    expect(scan_progress(5, report).rows).toEqual(["done", "done", "done", "failed", "failed", "active", "waiting"]);
    expect(unread_parts(report)).toEqual(["gpu", "display"]);
  });

  // One statement of the battery everywhere: the row, the not-read list and the card.
  it.each([
    ["no battery", { status: "ok", present: false, designMwh: null, fullChargeMwh: null, cycleCount: null, serial: null }, "absent", []],
    ["health not worked out", { status: "ok", present: true, designMwh: null, fullChargeMwh: null, cycleCount: 3, serial: null }, "failed", ["battery"]],
    ["section failed", { status: "error", reason: "x", present: null, designMwh: null, fullChargeMwh: null, cycleCount: null, serial: null }, "failed", ["battery"]],
    ["health read", scan().battery, "done", []],
  ] as const)("battery row and not-read list: %s", (_, battery, mark, unread) => {
    const report = scan({ battery: battery as ReturnType<typeof scan>["battery"] });
    expect(scan_progress(7, report).rows[5]).toBe(mark);
    expect(unread_parts(report)).toEqual(unread);
  });

  // Storage likewise: read when the health of an internal drive is known, as a drive card shows
  // it and the grade counts it; a drive only listed, or no internal drive at all, was not read.
  const failed_entry = drive({ status: "error", reason: "x", model: null, serial: null, bus: "other", mediaType: "unknown", capacityBytes: null, smart: null });
  it.each([
    ["health read", [drive()], "done", []],
    ["one of two drives read", [drive(), locked_hdd()], "done", []],
    ["health locked", [locked_hdd()], "failed", ["storage"]],
    ["health block without a health figure", [drive({ bus: "sata", smart: smart({ powerOnHours: 10 }) })], "failed", ["storage"]],
    ["drive entry failed", [failed_entry], "failed", ["storage"]],
    ["no drive", [], "failed", ["storage"]],
    ["only a readable USB drive", [drive({ bus: "usb", isSystemDisk: false })], "failed", ["storage"]],
  ] as const)("storage row and not-read list: %s", (_, storage, mark, unread) => {
    const report = scan({ storage: [...storage] });
    expect(scan_progress(7, report).rows[6]).toBe(mark);
    expect(unread_parts(report)).toEqual(unread);
  });
});

describe("device names", () => {
  it.each([
    ["LENOVO", "20XW_CTO1WW", { brand: "LENOVO", model: "20XW CTO1WW" }],
    ["Dell Inc.", "Dell Latitude 7420", { brand: null, model: "Dell Latitude 7420" }],
    ["HP, Inc.", "EliteBook 840 G8", { brand: "HP", model: "EliteBook 840 G8" }],
    ["ASUSTeK COMPUTER INC.", null, { brand: null, model: "ASUSTeK" }],
    [null, null, { brand: null, model: null }],
  ])("%s / %s", (manufacturer, model, expected) => {
    expect(split_brand_model(manufacturer, model)).toEqual(expected);
  });

  it.each([
    ["12th Gen Intel(R) Core(TM) i7-1255U", "Intel Core i7-1255U"],
    ["Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz", "Intel Core i5-8250U"],
    ["AMD Ryzen 7 5800H with Radeon Graphics", "AMD Ryzen 7 5800H"],
    ["AMD Ryzen 9 5900HX 8-Core Processor", "AMD Ryzen 9 5900HX"],
    ["CPU", "CPU"],
    ["", null],
  ])("cpu %s", (name, expected) => {
    expect(tidy_cpu_name(name)).toBe(expected);
  });

  it("gpu names lose trademark signs only", () => {
    expect(tidy_gpu_name("NVIDIA GeForce(R)  RTX 3050 (TM)")).toBe("NVIDIA GeForce RTX 3050");
    expect(tidy_gpu_name("(R)")).toBeNull();
  });
});

describe("drive bus", () => {
  it("names the three named buses as they are and any other in Persian, never as SATA", () => {
    expect(["nvme", "sata", "usb", "other", "raid"].map(bus_label)).toEqual(["NVMe", "SATA", "USB", "رابط دیگر", "رابط دیگر"]);
  });

  it.each([
    ["one unread SATA drive beside a read NVMe one", [["sata", "unreadable"], ["nvme", "ok"]], true],
    ["an unread drive on another bus", [["other", "unreadable"]], false],
    ["SATA and another bus both unread", [["sata", "unreadable"], ["other", "unreadable"]], false],
    ["nothing unread", [["sata", "ok"]], false],
    ["no drive", [], false],
  ] as const)("the drive-access card names SATA: %s", (_, drives, sata) => {
    expect(unread_drives_are_sata(drives.map(([bus, availability]) => ({ bus, availability })))).toBe(sata);
  });
});

describe("grade seal", () => {
  it("hashes with 32-bit FNV-1a over UTF-16 units", () => {
    expect(hash_public_id("")).toBe(2166136261);
    expect(hash_public_id("a")).toBe(0xe40c292c);
    expect(hash_public_id("foobar")).toBe(0xbf9cf968);
  });

  it("lights ticks by score", () => {
    expect([null, 0, 88, 100, 140].map(lit_ticks)).toEqual([0, 0, 53, 60, 60]);
  });

  it("draws the same guilloche for the same id and the pattern of zorvan without one", () => {
    expect(seal_rosettes("8F3KQ2WX9", 98, 117)).toEqual(seal_rosettes("8F3KQ2WX9", 98, 117));
    expect(seal_rosettes("", 98, 117)).toEqual(seal_rosettes("zorvan", 98, 117));
    const [one, two] = seal_rosettes("", 98, 117);
    expect(one.copies).toHaveLength(9);
    expect(two.copies).toHaveLength(4);
    const path = rosette_path(9, 98, 117, 3, 4);
    expect(path).toMatch(/^M107\.50 0\.00L-?\d+\.\d\d -?\d+\.\d\d(L-?\d+\.\d\d -?\d+\.\d\d){3}Z$/);
  });

  it("ring text and label", () => {
    expect(seal_ring_text("8F3KQ2WX9")).toBe("ZORVAN · VERIFIED HARDWARE HEALTH · ZV-8F3KQ-2WX9 · ");
    expect(seal_ring_text(null)).toBe("ZORVAN · HARDWARE HEALTH · PREVIEW · NOT YET PUBLISHED · ");
    expect(seal_label("A", 88)).toBe("سلامت کل: خیلی خوب، ۸۸ از ۱۰۰");
    expect(seal_label("E", 88)).toBe("سلامت کل: قابل محاسبه نیست");
    expect(seal_label("A", null)).toBe("سلامت کل: قابل محاسبه نیست");
  });
});

describe("publication polling", () => {
  it("ends only on a final state", () => {
    expect(final_poll({ state: "waiting", certificateUrl: null, publicId: null })).toBeNull();
    expect(final_poll(null)).toBeNull();
    expect(final_poll({ state: "later" })).toBeNull();
    expect(final_poll({ state: "expired", certificateUrl: null, publicId: null })).toEqual({ state: "expired", certificateUrl: null, publicId: null });
    expect(final_poll({ state: "published", certificateUrl: "https://s/c/1", publicId: "1" })?.certificateUrl).toBe("https://s/c/1");
  });
});

describe("pickup check", () => {
  it.each([
    ["۱۲۳ ۴۵۶", "123456"],
    ["١٢٣-٤٥٦", "123456"],
    ["1234567", "123456"],
    ["12a-34", "1234"],
  ])("code %s", (typed, code) => {
    expect(normalize_code(typed)).toBe(code);
  });

  it("a refused code and a lost connection have their own bodies; unknown kinds read as server", () => {
    expect(pairing_message({ kind: "badCode", detail: "", report: null })).toEqual({ title: UiText.failure.badCode.title, body: UiText.check.badCode });
    // Nothing has been scanned yet while pairing: no word of a result that is kept.
    const network = pairing_message({ kind: "network", detail: "", report: null });
    expect(network).toEqual({ title: UiText.failure.network.title, body: UiText.check.network });
    expect(network.body).not.toContain("نتیجه");
  });

  // Pairing sends no problem report and its code comes from the phone: no word of a reference to
  // send, nor of a retry that makes a new code.
  // A code that reached the server with its answer lost may have been used up: said so, and the
  // same code refused right after is said as most likely used up by that try, not as wrong.
  it("a pairing whose answer was lost, and the refusal of the same code after it", () => {
    for (const kind of ["network", "badAnswer", "server"]) {
      const lost = pairing_message({ ...failed(kind), answerLost: true });
      expect(lost, kind).toEqual(UiText.check.pairLost);
      expect(lost.body).not.toContain("اینترنت");
      expect(lost.body).toContain("گرفتن کد تازه");
    }
    expect(pairing_message(failed("badCode"), true)).toEqual({ title: UiText.failure.badCode.title, body: UiText.check.codeUsedUp });
    expect(pairing_message(failed("expired"), true).body).toBe(UiText.check.codeUsedUp);
    expect(UiText.check.codeUsedUp).not.toContain("اشتباه");
    expect(pairing_message(failed("badCode"), false).body).toBe(UiText.check.badCode);
  });

  it.each(["server", "teapot", "expired"])("pairing kind %s says nothing untrue of references or new codes", (kind) => {
    const message = pairing_message({ kind, detail: "", report: null });
    expect(message.body).not.toContain("پیگیری");
    expect(message.body).not.toContain("ساخته شود");
    if (kind === "expired") expect(message).toEqual({ title: UiText.check.expiredTitle, body: UiText.check.expired });
    else expect(message).toEqual({ title: UiText.failure.server.title, body: UiText.check.server });
  });

  const result = (parts: CheckResult["parts"], health: CheckHealth[] = []): CheckResult => ({ verdict: "changed", parts, health });
  const part = (kind: string, status: string) => ({ kind, status, before: null, after: null });
  const h = (beforePct: number | null, afterPct: number | null, samePart?: boolean | null): CheckHealth => ({ kind: "battery", beforePct, afterPct, samePart });

  it.each([
    ["a replaced part without a drop", result([part("storage", "replaced")]), false],
    ["a removed memory module", result([part("memory", "removed")]), true],
    ["the device part removed", result([part("device", "removed")]), false],
    ["a replaced battery from 90 to 87", result([part("battery", "replaced")], [h(90, 87, false)]), true],
    ["a replaced battery from 90 to 88", result([part("battery", "replaced")], [h(90, 88, false)]), false],
    ["wear of the same battery by 10", result([part("storage", "replaced")], [h(90, 80, true)]), false],
  ])("%s is serious: %s", (_name, r, serious) => {
    expect(is_serious_change(r)).toBe(serious);
  });

  it.each([
    [h(90, 86, true), { kind: "before", pct: 90 }],
    [h(90, 85, true), { kind: "drop", points: 5 }],
    [h(90, 85.4, true), { kind: "drop", points: 5 }],
    [h(90, 95, true), { kind: "before", pct: 90 }],
    [h(90, null, true), { kind: "before", pct: 90 }],
    [h(90, 80), { kind: "drop", points: 10 }],
    [h(null, 80), { kind: "new" }],
    [h(90, 99, false), { kind: "replaced", pct: 90 }],
  ])("health %j", (entry, line) => {
    expect(health_line(entry)).toEqual(line);
  });

  it("counts differences without the device, and uncomparable parts", () => {
    const reading = read_check_result(result([part("device", "replaced"), part("cpu", "same"), part("gpu", "unknown")]));
    expect(reading).toMatchObject({ calm: true, header: "changedCalm", differingCount: 0, uncomparableCount: 1 });
    expect(reading.differences.map((p) => p.kind)).toEqual(["device"]);
  });

  it("reads a malformed answer as an uncertain result with empty lists", () => {
    expect(normalize_check_result("oops")).toEqual({ verdict: "uncertain", parts: [], health: [] });
    expect(normalize_check_result({ verdict: "match", parts: [null, { kind: "cpu", status: "same" }] })).toEqual({
      verdict: "match",
      parts: [{ kind: "cpu", status: "same" }],
      health: [],
    });
  });

  it("sizes memory in units of 1024 and drives in units of 1000", () => {
    expect(part_size("memory", { modules: [8 * 1024 ** 3, 8 * 1024 ** 3] })).toBe("۸ گیگابایت + ۸ گیگابایت");
    expect(part_size("memory", { modules: [], bytes: 16 * 1024 ** 3 })).toBe("۱۶ گیگابایت");
    expect(part_size("storage", { bytes: 512_110_190_592 })).toBe("۵۱۲ گیگابایت");
    expect(part_size("cpu", { bytes: 5 })).toBeNull();
  });
});

describe("battery care", () => {
  const b = (healthPct: number | null, cycleCount: number | null, reliable = true, availability: "ok" | "unreadable" | "unsupported" = "ok") => ({
    availability,
    healthPct,
    cycleCount,
    reliable,
  });
  it.each([
    [b(80, 200), ["chargeLimit", "range", "heat", "storage", "charger"]],
    [b(85, 300), ["chargeLimit", "heat", "range", "storage", "charger"]],
    [b(40, 99), ["chargeLimit", "heat", "range", "storage", "charger", "replace"]],
    [b(70, null), ["chargeLimit", "heat", "range", "storage", "charger"]],
    [b(69, null), ["chargeLimit", "heat", "range", "storage", "charger", "replace"]],
    // Without a battery, or with one not read, the charge limit still leads and the order holds.
    [b(null, null, true, "unsupported"), ["chargeLimit", "heat", "range", "storage", "charger"]],
    [b(null, 400, true, "unreadable"), ["chargeLimit", "heat", "range", "storage", "charger"]],
    [b(null, 400, false, "unreadable"), ["chargeLimit", "heat", "range", "storage", "charger", "calibrate"]],
  ])("tips for %j", (battery, tips) => {
    expect(battery_care_tips(battery, null).tips).toEqual(tips);
  });

  it.each([
    ["LENOVO", "Lenovo Vantage"],
    ["HP", "HP Power Manager / BIOS"],
    ["Hewlett-Packard", "HP Power Manager / BIOS"],
    ["Shpx Computers", null],
    ["Micro-Star International Co., Ltd.", "MSI Center"],
    ["MSI", "MSI Center"],
    ["Microsoft Corporation", "Surface"],
    ["Alienware", "Dell Power Manager"],
    ["", null],
    [null, null],
  ])("maker %s", (maker, app) => {
    expect(charge_limit_for(maker)?.app ?? null).toBe(app);
  });
});

const failed = (kind: string, answerLost?: boolean) => ({ kind, detail: "", report: null, ...(answerLost ? { answerLost } : {}) });

describe("failure screen", () => {
  it("shows the first 8 characters of a reference, none without one", () => {
    expect(short_reference("a1b2c3d4e5f6")).toBe("a1b2c3d4");
    expect(short_reference("abc")).toBe("abc");
    expect(short_reference("")).toBeNull();
    expect(short_reference(null)).toBeNull();
  });

  it("asks for a reference only on its own line, which shows only with a reference", () => {
    for (const kind of ["server", "expired", "rejected", "badAnswer", "network"]) {
      expect(failure_words(failed(kind), undefined).body, kind).not.toContain("پیگیری");
    }
    expect(UiText.failure.reported).toContain("کد پیگیری");
  });

  it("in the pickup check an expired check and a refused code lead to a new code from the phone", () => {
    expect(failure_words(failed("expired"), "check")).toEqual({ title: UiText.check.goneTitle, body: UiText.check.gone, retry: UiText.check.newCode });
    expect(failure_words(failed("badCode"), "check")).toEqual({ ...UiText.failure.badCode, retry: UiText.check.newCode });
    expect(failure_words(failed("server"), "check")).toEqual({ ...UiText.failure.server, retry: UiText.failure.retry });
    expect(failure_words(failed("expired"), undefined)).toEqual({ ...UiText.failure.expired, retry: UiText.failure.retry });
    // An answer the program refused is the server's, not the connection's.
    expect(failure_words(failed("badAnswer"), undefined).title).toBe(UiText.failure.badAnswer.title);
    expect(failure_words(failed("badAnswer"), undefined).body).not.toContain("فیلترشکن");
  });

  // A request that went out whole reached the server, whatever the kind of the failure after it:
  // never "no connection", and trying again is said for what it does.
  it.each([
    ["network", "check"],
    ["badAnswer", "check"],
    ["network", undefined],
    ["server", undefined],
  ] as const)("an answer lost after a whole %s request in flow %s says the server may have acted", (kind, flow) => {
    const words = failure_words(failed(kind, true), flow);
    expect(words.title).not.toBe(UiText.failure.network.title);
    expect(words.body).not.toContain("فیلترشکن");
    expect(words.retry).toBe(UiText.failure.retry);
    expect(words.body).toContain(`«${UiText.failure.retry}»`);
    if (flow === "check") {
      expect(words.body).toContain("اسکن این لپ‌تاپ به سرور رسید");
      expect(words.body).toContain("نتیجه در گوشی خریدار");
      expect(words.body).toContain("ممکن است آن را نپذیرد");
    } else {
      expect(words.body).toContain("به سرور رسید");
      expect(words.body).toContain("کد گواهی تازه‌ای");
    }
    expect(failure_icon(failed(kind, true))).toBe("question-circle-linear");
  });

  // "No connection" only where no connection was made: a connection broken off, a proxy's refusal,
  // an answer that was not the server's and a refusal that was not the server's own are each said
  // as what came, on the failure screen, the pairing screen and the «بررسی دوباره» line alike.
  const reached = (kind: string, reach: string) => ({ kind, detail: "", report: null, reach });
  it.each([
    ["network", "cutOff", UiText.came.cutOff, UiText.maybeSent.checkFailedWhy.noAnswer],
    ["network", "proxyRefused", UiText.came.proxyRefused, UiText.maybeSent.checkFailedWhy.proxyRefused],
    ["network", "unusable", UiText.came.unusable, UiText.maybeSent.checkFailedWhy.noAnswer],
    ["server", "unusable", UiText.came.unusable, UiText.maybeSent.checkFailedWhy.noAnswer],
    ["network", "refused", UiText.came.refused, UiText.maybeSent.checkFailedWhy.noAnswer],
  ] as const)("a %s failure that reached %s is said as what came", (kind, reach, texts, why) => {
    const failure = reached(kind, reach);
    for (const flow of [undefined, "check"] as const) {
      expect(failure_words(failure, flow)).toEqual({ ...texts, retry: UiText.failure.retry });
    }
    expect(pairing_message(failure)).toEqual(texts);
    expect(check_failed_why(failure)).toBe(why);
  });

  it("says no connection only where none was made, and the server's own answers by their kind", () => {
    const none = reached("network", "notConnected");
    expect(failure_words(none, undefined).title).toBe(UiText.failure.network.title);
    expect(pairing_message(none).body).toBe(UiText.check.network);
    expect(check_failed_why(none)).toBe(UiText.maybeSent.checkFailedWhy.network);
    // A refusal of the server's own is its kind's.
    expect(pairing_message(reached("badCode", "refused")).body).toBe(UiText.check.badCode);
    // The server's own error to a send it then did not hold: sending again makes no second report.
    expect(failure_words(reached("server", "serverError"), undefined)).toEqual({ ...UiText.sending.serverError, retry: UiText.failure.retry });
    expect(UiText.sending.serverError.body).toContain("گزارش دومی نمی‌سازد");
    expect(failure_words(reached("server", "serverError"), "check")).toEqual({ ...UiText.failure.server, retry: UiText.failure.retry });
    for (const texts of Object.values(UiText.came)) {
      expect(texts.title).not.toBe(UiText.failure.network.title);
      expect(texts.body).not.toContain("وصل نشد");
    }
  });

  it("picks the icon by kind, the server icon for unknown kinds", () => {
    expect(failure_icon(failed("network"))).toBe("cloud-cross-linear");
    expect(failure_icon(failed("toString"))).toBe("server-2-linear");
  });
});

describe("the maybe-sent screen's check line", () => {
  const at = Date.parse("2025-03-01T09:15:00Z");
  const why = UiText.maybeSent.checkFailedWhy;
  // A failed command is never said as an answer of the server, but as asking that failed and why;
  // every answer says when it was asked.
  it.each([
    [{ state: "idle" }, null, []],
    [{ state: "checking", again: true }, UiText.maybeSent.checking, []],
    [{ state: "failed", at, again: false, failure: failed("network") }, "پرسیده شد، ساعت", [UiText.maybeSent.checkFailed, why.network]],
    [{ state: "unknown", at, again: false }, "پرسیده شد، ساعت", [UiText.maybeSent.stillUnknown]],
    [{ state: "failed", at, again: true, failure: failed("server") }, "دوباره پرسیده شد، ساعت", [UiText.maybeSent.checkFailed, why.server]],
    [{ state: "failed", at, again: true, failure: failed("badAnswer") }, "دوباره پرسیده شد، ساعت", [why.server]],
    [{ state: "failed", at, again: false, failure: failed("rateLimited") }, "پرسیده شد، ساعت", [UiText.maybeSent.checkFailed, why.other]],
    [{ state: "unknown", at, again: true }, "دوباره پرسیده شد، ساعت", [UiText.maybeSent.stillUnknown]],
  ] as [CheckState, string | null, string[]][])("%o", (check, start, holds) => {
    const line = check_line(check);
    if (start === null) return expect(line).toBeNull();
    expect(line!.startsWith(start)).toBe(true);
    for (const part of holds) expect(line).toContain(part);
    const other = check.state === "failed" ? UiText.maybeSent.stillUnknown : UiText.maybeSent.checkFailed;
    expect(line).not.toContain(other);
    if (check.state !== "checking") expect(line).toMatch(/[۰-۹]{2}:[۰-۹]{2}/);
  });
});

describe("the done screen's notes", () => {
  // The grade's note names the button that stands on the same face, and no other.
  it("says where the grade is seen by the button each face has", () => {
    const where = UiText.done.gradeUnknownWhere;
    expect(where.waiting).toContain(`«${UiText.done.open}»`);
    expect(where.published).toContain(`«${UiText.done.view}»`);
    expect(where.expired).not.toMatch(/«/);
    for (const text of [UiText.done.gradeUnknownBody, ...Object.values(where)]) expect(text).not.toContain("«لینک گواهی»");
  });

  it.each([
    ["No space left on device (os error 28)", "diskFull"],
    ["history.json.tmp could not be written: No space left on device (os error 28)", "diskFull"],
    ["history.json.tmp could not be written: the system does not let this user write there (os error 13); the folder is at /d", "writeRefused"],
    ["history.json is locked by another process (another copy of the program, or another program holding history.json.lock)", "inUse"],
    ["No such device (os error 19)", "other"],
    ["(os error 280)", "other"],
  ])("a record not kept for %j is said as %s", (reason, cause) => {
    expect(not_kept_cause(reason)).toBe(cause);
  });
});
