// Reload (F5, Ctrl+R) and print (Ctrl+P) would break the app window; they are swallowed whatever
// the letter case of the key (Shift or Caps Lock held) and whatever the keyboard layout: with a
// Persian layout Ctrl+R comes as key "ق", so the physical key (`code`) is asked as well.

const SWALLOWED_WITH_CTRL = new Set(["KeyR", "KeyP"]);

export function is_swallowed_key(event: Pick<KeyboardEvent, "key" | "code" | "ctrlKey">): boolean {
  if (event.key === "F5" || event.code === "F5") return true;
  if (!event.ctrlKey) return false;
  const key = event.key.toLowerCase();
  return key === "r" || key === "p" || SWALLOWED_WITH_CTRL.has(event.code);
}

export function install_key_guards(target: Window): void {
  target.addEventListener(
    "keydown",
    (event) => {
      if (!is_swallowed_key(event)) return;
      event.preventDefault();
    },
    true,
  );
}
