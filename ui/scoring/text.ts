// Small text helpers shared by the screens.

/** Model names with underscores for spaces and the maker written twice become readable. */
export function tidy_model_name(name: string | null | undefined): string | null {
  if (!name) return null;
  const words = name.replace(/_/g, " ").split(/\s+/).filter((w) => w !== "");
  const kept = words.filter((word, i) => i === 0 || word.toLowerCase() !== words[i - 1].toLowerCase());
  return kept.length > 0 ? kept.join(" ") : null;
}

/** Persian (U+06F0..) and Arabic-Indic (U+0660..) digits become ASCII digits. */
export function to_ascii_digits(text: string): string {
  return text.replace(/[\u06F0-\u06F9\u0660-\u0669]/g, (c) => {
    const code = c.charCodeAt(0);
    return String(code >= 0x06f0 ? code - 0x06f0 : code - 0x0660);
  });
}
