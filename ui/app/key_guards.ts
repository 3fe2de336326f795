// Reload (F5, Ctrl+R) and print (Ctrl+P) would break the app window; they are swallowed whatever
// the letter case of the key (Shift or Caps Lock held).

export function is_swallowed_key(event: Pick<KeyboardEvent, "key" | "ctrlKey">): boolean {
  if (event.key === "F5") return true;
  if (!event.ctrlKey) return false;
  const key = event.key.toLowerCase();
  return key === "r" || key === "p";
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
