// The history screen over real files in the program's data folder: something in the list's place
// that does not read as a list is never shown as an empty list, the screen says what is true of
// it in Persian (first that it does not read as a list yet, then that it is kept as it stands),
// the start screen keeps its way there, setting it aside starts a new list (and never deletes a
// list that has taken its place by the click), and no copy set aside before is ever deleted. A sent report's record over such a file sets it aside and says under
// which name.
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { click_button, go_home, send_report, text_of, view_is } from "./program.mjs";
import { BUSY_MACHINE_MS, Driver, free_port, wait_for } from "./webdriver.mjs";

// The program under test, as the runner was given it.
const binary = path.resolve(process.argv[2]);

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const read = (file) => fs.readFileSync(file, "utf8");

async function open_history(d) {
  await go_home(d);
  // The start screen counts the list each time it is shown; an unreadable one is still offered.
  await wait_for(() => click_button(d, "گزارش‌های ارسال‌شده"), 60000);
  await view_is(d, "history", 60000);
}

// The copies a test set aside, deleted once it is done (as a person may), so the flows after it
// start from a folder without any.
function delete_copies(folder) {
  for (const name of fs.readdirSync(folder)) if (name.startsWith("history.json.invalid.")) fs.rmSync(path.join(folder, name), { recursive: true });
}

// A test of this file, which leaves the data folder without copies however it ends.
const leaving_no_copies = (fn) => async (d, run) => {
  try {
    await fn(d, run);
  } finally {
    delete_copies(run.data_folder);
    fs.rmSync(path.join(path.dirname(run.data_folder), "elsewhere.json"), { force: true });
  }
};

// A second copy of the program, started beside the test's own on the same data folder and server,
// in a window of its own, driven by its own driver; ended once `body` is done. Gives what `body` gave.
async function with_second_copy(run, body) {
  const inspector = `127.0.0.1:${await free_port()}`;
  const env = {
    ...process.env, ZORVAN_AUTOMATION: "1", XDG_DATA_HOME: path.dirname(run.data_folder), ZORVAN_SERVER: run.server.url,
    WEBKIT_INSPECTOR_SERVER: inspector,
  };
  const program = spawn(binary, [], { env, stdio: ["ignore", "ignore", "inherit"] });
  const driver = await Driver.start(env, [`--target=${inspector}`]);
  try {
    await wait_for(async () => {
      if (program.exitCode !== null || program.signalCode !== null) throw new Error("the second copy ended before the driver could attach");
      return driver.attach().then(() => true, () => false);
    }, BUSY_MACHINE_MS, 500);
    await wait_for(async () => (await driver.run("return document.readyState")) === "complete");
    return await body(driver);
  } finally {
    await driver.close();
    program.kill();
  }
}

const cause_shown = (d) => d.run(`return document.querySelector("[data-testid=history-unreadable]")?.dataset.cause ?? null`);

export const history_file_tests = [
  {
    name: "a cut history.json beside five copies set aside: never an empty list, kept as it stands, set aside as a sixth with the five untouched",
    fn: leaving_no_copies(async (d, run) => {
      const folder = run.data_folder;
      const file = path.join(folder, "history.json");
      // A history holding a report that waits for publication, and five copies set aside earlier,
      // each holding it.
      await send_report(d, run.server);
      const whole = read(file);
      for (let n = 1; n <= 5; n++) fs.writeFileSync(path.join(folder, `history.json.invalid.${n}`), `${whole}\n// copy ${n}`);
      const cut = whole.slice(0, whole.length - 40);
      fs.writeFileSync(`${file}.tmp-cut`, cut);
      fs.renameSync(`${file}.tmp-cut`, file);

      // First seen: it does not read as a list yet, said as what it is, never as someone writing.
      await open_history(d);
      await wait_for(async () => (await cause_shown(d)) === "notReadYet", 60000);
      const young = await text_of(d, "[data-testid=history-unreadable-body]");
      if (!young.includes("الان به شکل فهرست خوانده نمی‌شود") || young.includes("می‌نویسد"))
        throw new Error(`a young cut file is said as: ${young}`);
      if (await d.run(`return document.querySelector("[data-testid=history-empty]") !== null`))
        throw new Error("an unreadable list was shown as empty");

      // Seen unchanged for more than ten seconds: a file that is not a list, kept as it stands.
      await sleep(10500);
      await wait_for(() => click_button(d, "خواندن دوباره"), 60000);
      await wait_for(async () => (await cause_shown(d)) === "notAList", 60000);
      if ((await text_of(d, "[data-testid=history-unreadable-file]")) !== "history.json")
        throw new Error(`the file named: ${await text_of(d, "[data-testid=history-unreadable-file]")}`);
      if (read(file) !== cut) throw new Error("the cut file changed while it was only listed");
      // The start screen still offers the list.
      await open_history(d);
      await wait_for(async () => (await cause_shown(d)) === "notAList", 60000);

      // Set aside with the pointer: a new list, the sixth copy named, the five kept byte for byte.
      await wait_for(() => click_button(d, "کنار گذاشتن فایل"), 60000);
      const kept = await wait_for(() => text_of(d, "[data-testid=history-kept-aside-name]"), 60000);
      if (kept !== "history.json.invalid.6") throw new Error(`kept as ${kept}`);
      await wait_for(() => text_of(d, "[data-testid=history-empty]"), 60000);
      for (let n = 1; n <= 5; n++) {
        if (read(path.join(folder, `history.json.invalid.${n}`)) !== `${whole}\n// copy ${n}`)
          throw new Error(`history.json.invalid.${n} changed or went`);
      }
      if (read(path.join(folder, "history.json.invalid.6")) !== cut) throw new Error("the sixth copy is not the cut file");
      if (fs.existsSync(file)) throw new Error("history.json is still there after it was set aside");

      // The six copies are named in number order with their folder, and the start screen keeps
      // the way to the list, empty as it is, while they are there.
      const six = [1, 2, 3, 4, 5, 6].map((n) => `history.json.invalid.${n}`).join(",");
      const names = () => d.run(`return [...document.querySelectorAll("[data-testid=history-copy-name]")].map((e) => e.textContent).join(",")`);
      await wait_for(async () => (await names()) === six, 60000);
      const where = await text_of(d, "[data-testid=history-copies-folder]");
      if (!where.includes(folder)) throw new Error(`the copies' folder is said as: ${where}`);
      await open_history(d);
      await wait_for(() => text_of(d, "[data-testid=history-empty]"), 60000);
      await wait_for(async () => (await names()) === six, 60000);
    }),
  },
  {
    name: "a link in history.json's place is said at once as kept as it stands, and a report sent over it sets it aside and names the copy",
    fn: leaving_no_copies(async (d, run) => {
      const folder = run.data_folder;
      const file = path.join(folder, "history.json");
      // A real two-record history elsewhere, and a link to it in the list's place.
      await send_report(d, run.server);
      await send_report(d, run.server);
      const elsewhere = path.join(path.dirname(folder), "elsewhere.json");
      fs.copyFileSync(file, elsewhere);
      const before = read(elsewhere);
      fs.rmSync(file);
      fs.symlinkSync(elsewhere, file);

      await open_history(d);
      await wait_for(async () => (await cause_shown(d)) === "notAList", 60000);
      const listed = await d.call("invoke", "history_list", {});
      if (!String(listed.err ?? "").startsWith("history.json is a link; "))
        throw new Error(`history_list over a link: ${JSON.stringify(listed).slice(0, 300)}`);

      // The next report's record sets the link aside (never following it) and says so.
      const sent = await d.call("invoke", "submit", {});
      const kept = sent.ok?.historyKeptAs;
      if (!kept || !/^history\.json\.invalid\.\d+$/.test(kept)) throw new Error(`submit: ${JSON.stringify(sent).slice(0, 400)}`);
      if (!fs.lstatSync(path.join(folder, kept)).isSymbolicLink()) throw new Error(`${kept} is not the link`);
      if (read(elsewhere) !== before) throw new Error("the link's target was written through");
      const now = await d.call("invoke", "history_list", {});
      if (!Array.isArray(now.ok) || now.ok.length !== 1) throw new Error(`the new list: ${JSON.stringify(now).slice(0, 300)}`);
      await go_home(d);
    }),
  },
  {
    name: "the set-aside button deletes no list: after a second copy's send started a new list, or a history restored by hand, it shows that list and moves nothing",
    fn: leaving_no_copies(async (d, run) => {
      const folder = run.data_folder;
      const file = path.join(folder, "history.json");
      const elsewhere = path.join(path.dirname(folder), "elsewhere.json");
      const links = () => fs.readdirSync(folder).filter((n) => n.startsWith("history.json.invalid.")).sort();
      // A link in the list's place: said at once as a file that is not a list, with the button.
      await send_report(d, run.server);
      fs.copyFileSync(file, elsewhere);
      fs.rmSync(file);
      fs.symlinkSync(elsewhere, file);
      await open_history(d);
      await wait_for(async () => (await cause_shown(d)) === "notAList", 60000);

      // Meanwhile a second copy of the program sends a report: its record sets the link aside and
      // starts a new list with it.
      const sent = await with_second_copy(run, (d2) => d2.call("invoke", "submit", {}));
      if (!sent.ok?.historyKeptAs) throw new Error(`the second copy's send: ${JSON.stringify(sent).slice(0, 400)}`);
      const started = read(file);
      const aside = links();

      // The first window still offers to set the bad file aside; clicked, it deletes nothing.
      const still_a_list = async () => {
        await wait_for(() => click_button(d, "کنار گذاشتن فایل"), 60000);
        const note = await wait_for(() => text_of(d, "[data-testid=history-still-a-list]"), 60000);
        if (!note.includes("چیزی کنار گذاشته یا پاک نشد")) throw new Error(`the note: ${note}`);
        await wait_for(() => text_of(d, "[data-testid=history-list]"), 60000);
        if ((await text_of(d, "[data-testid=history-empty]")) !== null) throw new Error("the list was shown empty");
      };
      await still_a_list();
      if (read(file) !== started) throw new Error("the second copy's list changed");
      if (JSON.stringify(links()) !== JSON.stringify(aside)) throw new Error(`copies: ${links()} (before: ${aside})`);
      if (!fs.lstatSync(path.join(folder, aside[0])).isSymbolicLink()) throw new Error("the link set aside went");
      const shown = await d.run(`return document.querySelectorAll("[data-testid=history-entry]").length`);
      if (shown !== 1) throw new Error(`${shown} entries shown, the list holds 1`);

      // Again, with a list restored by hand between the screen's look and the click.
      fs.renameSync(file, `${file}.restore`);
      fs.symlinkSync(elsewhere, file);
      await open_history(d);
      await wait_for(async () => (await cause_shown(d)) === "notAList", 60000);
      fs.rmSync(file);
      fs.renameSync(`${file}.restore`, file);
      await still_a_list();
      if (read(file) !== started) throw new Error("the restored list changed");
      if (JSON.stringify(links()) !== JSON.stringify(aside)) throw new Error(`copies after the restore: ${links()}`);
      await go_home(d);
    }),
  },
];
