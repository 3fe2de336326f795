// Counts how often the theme menu's store tells its views to redraw, without React.
type ThemeModule = typeof import("../../theme/theme");

export function renderHook(theme: ThemeModule) {
  let count = 0;
  const stop = theme.subscribe_theme_choice(() => count++);
  return { count: () => count, stop };
}
