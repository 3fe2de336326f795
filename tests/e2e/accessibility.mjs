// The accessibility bus a desktop session has, made for the real-window suite: a bus of its own
// and the registry on it. A program started with AT_SPI_BUS_ADDRESS set to its address shows its
// windows to screen readers there, and zorvan-box-reader reads the program's boxes as one does:
// what they say, and their buttons with where they are on the screen, for a real click.
import { execFileSync, spawn } from "node:child_process";
import { BUSY_MACHINE_MS, wait_for } from "./webdriver.mjs";

export async function start_accessibility_bus() {
  const bus = spawn("dbus-daemon", ["--config-file=/usr/share/defaults/at-spi2/accessibility.conf", "--nofork", "--print-address=1"],
    { stdio: ["ignore", "pipe", "ignore"] });
  let text = "";
  bus.stdout.on("data", (chunk) => { text += chunk.toString(); });
  const stop_all = [() => bus.kill()];
  const stop = () => stop_all.forEach((f) => f());
  try {
    const address = await wait_for(() => (text.includes("\n") ? text.trim() : null), BUSY_MACHINE_MS, 50);
    const registry = spawn("/usr/libexec/at-spi2-registryd", [], { env: { ...process.env, AT_SPI_BUS_ADDRESS: address }, stdio: "ignore" });
    stop_all.unshift(() => registry.kill());
    // A program looks for the registry once, as it starts.
    await wait_for(() => execFileSync("dbus-send", [`--bus=${address}`, "--print-reply", "--dest=org.freedesktop.DBus", "/",
      "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.atspi.Registry"]).toString().includes("boolean true"), BUSY_MACHINE_MS, 100);
    // Also when the suite ends early on an error it did not catch.
    process.once("exit", stop);
    return { address, stop };
  } catch (e) {
    stop();
    throw new Error(`the accessibility bus did not start: ${e.message}`);
  }
}

// The boxes the program `pid` shows: { texts: [...], buttons: [{ name, x, y, width, height }] }.
export function read_boxes(reader, pid, address) {
  const out = execFileSync(reader, [String(pid)], { env: { ...process.env, AT_SPI_BUS_ADDRESS: address }, stdio: ["ignore", "pipe", "ignore"] });
  const boxes = { texts: [], buttons: [] };
  for (const line of out.toString().split("\n").filter(Boolean)) {
    const [kind, name, ...place] = line.split("\t");
    if (kind === "text") boxes.texts.push(name);
    if (kind === "button") {
      const [x, y, width, height] = place.map(Number);
      boxes.buttons.push({ name, x, y, width, height });
    }
  }
  return boxes;
}
