// Battery care in the browser: the advice for a worn, a healthy, a missing and an unread battery,
// and a failed care scan.
import { battery, no_battery, scan } from "../fixtures/scan_report.mjs";
import { SCAN_MS, advance } from "./flow_steps.mjs";
import { assert, equal, invoked, pct, percent_sides, test, view_is } from "./harness.mjs";

async function open_care(page) {
  await page.getByRole("button", { name: /مراقبت از باتری/ }).click();
  await view_is(page, "careScanning");
  assert((await page.getByTestId("context-pill").innerText()).includes("بررسی باتری"), "care pill");
  await advance(page, SCAN_MS);
  await view_is(page, "care");
}

const tips = (page) => page.getByTestId("care-tips").locator("li").evaluateAll((items) => items.map((i) => i.dataset.tip));

const CASES = [
  {
    name: "a worn battery",
    scan: scan({ battery: battery({ designMwh: 57000, fullChargeMwh: 34200, cycleCount: 500 }) }),
    health: pct("۶۰"),
    featured: "chargeLimit",
    tips: ["range", "heat", "storage", "charger", "replace"],
    hint: "Lenovo Vantage",
    figures: true,
  },
  {
    name: "a healthy battery",
    scan: scan({
      identity: { ...scan().identity, manufacturer: "HP" },
      battery: battery({ designMwh: 50000, fullChargeMwh: 47600, cycleCount: 150 }),
    }),
    health: pct("۹۵"),
    featured: "chargeLimit",
    tips: ["heat", "range", "storage", "charger"],
    hint: "HP Power Manager / BIOS",
    figures: true,
  },
  {
    name: "no battery",
    scan: scan({
      identity: { ...scan().identity, manufacturer: "" },
      battery: no_battery(),
    }),
    health: "—",
    // Every tip, in the same order: the charge limit first.
    featured: "chargeLimit",
    tips: ["heat", "range", "storage", "charger"],
    hint: null,
    figures: false,
    state: "در این لپ‌تاپ باتری پیدا نشد.",
    // The same statement as the summary's battery card ("باتری پیدا نشد"), and which of the
    // battery's tips beside it still hold here.
    holds: ["«خنک نگهش دارید»", "«شارژر استاندارد و هم‌توان»"],
  },
  {
    name: "a battery that could not be read",
    scan: scan({ battery: battery({ designMwh: null, fullChargeMwh: null, cycleCount: 400 }) }),
    health: "—",
    // A battery is there: it wears most at full charge like any other, so the charge limit leads.
    featured: "chargeLimit",
    tips: ["heat", "range", "storage", "charger"],
    hint: "Lenovo Vantage",
    figures: false,
    state: "سلامت باتری این لپ‌تاپ خوانده نشد.",
    holds: ["برای همین باتری هم درست است"],
  },
];

for (const c of CASES) {
  test(`battery care: ${c.name}`, async (page) => {
    await open_care(page);
    equal(await page.getByTestId("care-health").innerText(), c.health, "health");
    equal(await page.getByTestId("featured-tip").getAttribute("data-tip"), c.featured, "featured tip");
    equal(await tips(page), c.tips, "tip order");
    // The gauge and the tips that name a charge level: every sign after its digits.
    const sides = await percent_sides(page.getByTestId("screen"));
    assert(sides.length > 0 && sides.every((side) => side === "left"), `percent signs ${sides}`);
    const hint = await page.getByTestId("charge-limit-hint").innerText();
    if (c.hint) assert(hint.includes(c.hint), `hint ${hint}`);
    else assert(hint.includes("برنامه‌ی سازنده"), `generic hint ${hint}`);
    equal(await page.getByTestId("care-figures").count(), c.figures ? 1 : 0, "figures");
    equal(await page.getByTestId("care-no-battery").count(), c.figures ? 0 : 1, "no-battery note");
    if (!c.figures) {
      equal(await page.getByTestId("care-no-battery-state").innerText(), c.state, "no-battery words");
      const holds = await page.getByTestId("care-no-battery-tips").innerText();
      assert(c.holds.every((words) => holds.includes(words)), `tips that hold: ${holds}`);
    }
    // Nothing of battery care is sent or kept: no upload, and no summary to jump to.
    equal((await invoked(page, "submit")).length, 0, "nothing sent");
    equal(await page.getByTestId("step-bar").count(), 0, "no step bar");
    await page.getByRole("button", { name: "بررسی دوباره" }).click();
    await view_is(page, "careScanning");
    await advance(page, SCAN_MS);
    await page.getByRole("button", { name: "بازگشت" }).click();
    await view_is(page, "welcome");
    equal(await page.getByTestId("step-bar").locator("button").count(), 0, "care scan is not the main flow's");
  }, { clock: true, host: { scan: [{ ok: c.scan }] } });
}

test("battery care: a failed scan shows the failure, retry scans again", async (page) => {
  await page.getByRole("button", { name: /مراقبت از باتری/ }).click();
  await view_is(page, "failure");
  equal(await page.getByTestId("failure").getAttribute("data-kind"), "scan", "kind");
  equal(await page.getByTestId("step-bar").count(), 0, "no step bar");
  await page.getByRole("button", { name: "تلاش دوباره" }).click();
  await view_is(page, "careScanning");
}, { clock: true, host: { scan: [{ err: "task 2 panicked" }, { hold: true }] } });
