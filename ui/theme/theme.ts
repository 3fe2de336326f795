// The page's theme: the user's choice (kept in local storage), the system's theme and the one
// last written to the document. One state per page, alive as long as the page.
import { useSyncExternalStore } from "react";
import { CommandBridge, type ThemeName } from "../bridge/command_bridge";

export type ThemeChoice = "system" | ThemeName;

export const THEME_STORAGE_KEY = "zorvan.theme";

let themeChoice: ThemeChoice = read_theme_choice();
let osTheme: ThemeName = "light";
let appliedTheme: ThemeName | undefined;
const subscribers = new Set<() => void>();

export function read_theme_choice(): ThemeChoice {
  try {
    const stored = window.localStorage.getItem(THEME_STORAGE_KEY);
    return stored === "light" || stored === "dark" ? stored : "system";
  } catch {
    return "system";
  }
}

export function effective_theme(): ThemeName {
  return themeChoice === "system" ? osTheme : themeChoice;
}

export function theme_choice(): ThemeChoice {
  return themeChoice;
}

function media_matches(query: string): boolean {
  try {
    return window.matchMedia?.(query).matches ?? false;
  } catch {
    return false;
  }
}

export function apply_theme(animate: boolean): void {
  const theme = effective_theme();
  if (theme === appliedTheme) return;
  appliedTheme = theme;
  const write = () => document.documentElement.setAttribute("data-theme", theme);
  const can_animate =
    animate &&
    !media_matches("(prefers-reduced-motion: reduce)") &&
    document.visibilityState === "visible" &&
    typeof document.startViewTransition === "function";
  if (can_animate) document.startViewTransition(write);
  else write();
}

function set_os_theme(theme: ThemeName, animate: boolean): void {
  osTheme = theme;
  apply_theme(animate);
}

export function init_theme(): void {
  const query = window.matchMedia?.("(prefers-color-scheme: dark)");
  set_os_theme(query?.matches ? "dark" : "light", false);
  query?.addEventListener?.("change", (event) => set_os_theme(event.matches ? "dark" : "light", true));
  CommandBridge.onThemeChange((theme) => set_os_theme(theme, true));
}

export function set_theme_choice(choice: ThemeChoice): void {
  if (choice === themeChoice) return;
  themeChoice = choice;
  try {
    if (choice === "system") window.localStorage.removeItem(THEME_STORAGE_KEY);
    else window.localStorage.setItem(THEME_STORAGE_KEY, choice);
  } catch {
    // The choice still holds for the rest of this run.
  }
  apply_theme(true);
  for (const subscriber of [...subscribers]) subscriber();
}

export function subscribe_theme_choice(callback: () => void): () => void {
  subscribers.add(callback);
  return () => subscribers.delete(callback);
}

export function use_theme_choice(): ThemeChoice {
  return useSyncExternalStore(subscribe_theme_choice, theme_choice, theme_choice);
}
