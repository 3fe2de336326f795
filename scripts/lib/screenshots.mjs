// Walks the real program window through its flows against the stand-in server and writes a
// PNG of each main screen. Usage: node screenshots.mjs <zorvan> <zorvan-reference-server> <out dir>
// (scripts/screenshots starts the display first).
import fs from "node:fs";
import path from "node:path";
import { click_button, click_on, go_home, publish, shown_view, uploaded_session, view_is, with_program } from "../../tests/e2e/program.mjs";
import { wait_for } from "../../tests/e2e/webdriver.mjs";

const [binary, reference_server, out_dir] = process.argv.slice(2).map((p) => path.resolve(p));
fs.mkdirSync(out_dir, { recursive: true });
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// The entrance animations take about a second; the picture is taken once they have settled.
async function shot(d, name, settle_ms = 1400) {
  await pause(settle_ms);
  fs.writeFileSync(path.join(out_dir, `${name}.png`), await d.screenshot());
  console.log(`wrote ${name}.png`);
}

await with_program(binary, reference_server, async ({ driver: d, server }) => {
  await view_is(d, "welcome");
  await shot(d, "01-start");

  await wait_for(() => click_button(d, "شروع بررسی"));
  await view_is(d, "scanning");
  await shot(d, "02-scan", 1800);
  await view_is(d, "summary", 60000);
  await shot(d, "03-summary");
  await wait_for(() => click_button(d, "چه چیزی فرستاده می‌شود؟"));
  await shot(d, "04-what-is-sent", 900);
  await d.press("\uE00C");  // Escape closes the drawer
  await wait_for(async () => (await d.run(`return document.querySelector("[data-testid=payload-drawer]")?.dataset.open`)) !== "true");

  if (await d.run(`return document.querySelector("[data-testid=send-button]").disabled`)) {
    throw new Error("the summary cannot send: the program could not tell this device (no firmware table)");
  }
  const seen = server.lines.length;
  await click_on(d, "[data-testid=send-button]");
  await view_is(d, "sending");
  await shot(d, "05-sending", 600);
  await view_is(d, "done", 60000);
  await shot(d, "06-done", 2500);
  await publish(server, await uploaded_session(server, seen));
  await wait_for(() => d.run(`return document.querySelector("[data-testid=certificate-url]") !== null`), 15000);
  await shot(d, "07-done-published", 2500);

  await go_home(d);
  await wait_for(() => click_button(d, "گزارش‌های ارسال‌شده"));
  await view_is(d, "history");
  await shot(d, "08-history");
  await go_home(d);

  await wait_for(() => click_button(d, "بررسی هنگام تحویل"));
  await view_is(d, "checkCode");
  await shot(d, "09-pickup-code");
  for (const digit of server.pickup_code) await d.press(digit);
  await wait_for(async () => ["checkAccess", "checkScanning"].includes(await shown_view(d)), 15000);
  if ((await shown_view(d)) === "checkAccess") {
    await shot(d, "pickup-drive-access");
    await wait_for(() => click_button(d, "ادامه بدون آن"));
  }
  await view_is(d, "checkResult", 60000);
  await shot(d, "10-pickup-result");
  await wait_for(() => click_button(d, "پایان"));
  await view_is(d, "welcome");

  await wait_for(() => click_button(d, "مراقبت از باتری"));
  await view_is(d, "care", 60000);
  await shot(d, "11-battery-care");
});
