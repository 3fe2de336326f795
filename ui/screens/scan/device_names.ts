// Names as the summary shows them: the maker's word over the model, and processor and graphics
// names without trademark signs, generation tags and clock suffixes.
import { tidy_model_name } from "../../scoring/text";

const TRADEMARK = /\((?:r|tm|c)\)/gi;

function squeeze(text: string): string {
  return text.replace(/\s+/g, " ").trim();
}

/**
 * The summary's title from the identity's maker and model as read: a brand line only when the
 * model does not already start with the maker's first word.
 */
export function split_brand_model(manufacturer: string | null, model: string | null): { brand: string | null; model: string | null } {
  const brandWord = (tidy_model_name(manufacturer) ?? "").trim().split(/[\s,_]+/)[0] || null;
  const tidied = tidy_model_name(model);
  if (!tidied) return { brand: null, model: brandWord };
  const showBrand = brandWord !== null && !tidied.toLowerCase().startsWith(brandWord.toLowerCase());
  return { brand: showBrand ? brandWord : null, model: tidied };
}

export function tidy_cpu_name(name: string | null | undefined): string | null {
  if (!name) return null;
  const tidied = squeeze(
    name
      .replace(TRADEMARK, "")
      .replace(/\b\d+(?:st|nd|rd|th) Gen\b/i, "")
      .replace(/@.*$/s, "")
      .replace(/\b(?:CPU|Processor)\b/gi, "")
      .replace(/\bwith Radeon Graphics\b/gi, "")
      .replace(/\b\d+-Core\b/gi, ""),
  );
  return tidied === "" ? name : tidied;
}

export function tidy_gpu_name(name: string | null | undefined): string | null {
  if (!name) return null;
  const tidied = squeeze(name.replace(TRADEMARK, ""));
  return tidied === "" ? null : tidied;
}
