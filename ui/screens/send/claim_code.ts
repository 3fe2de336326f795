// How the claim code is cut into groups for reading aloud and typing on the site: threes (six
// characters read as three and three), fours when the length is a multiple of four but not of
// three, and never a lone character at the end (a trailing single turns the last four into two
// and two). Codes of up to four characters stay whole.

export function claim_code_groups(code: string): string[] {
  const chars = [...code];
  const n = chars.length;
  if (n <= 4) return n ? [code] : [];
  let sizes: number[];
  if (n % 3 === 0) sizes = Array(n / 3).fill(3);
  else if (n % 4 === 0) sizes = Array(n / 4).fill(4);
  else if (n % 3 === 2) sizes = [...Array((n - 2) / 3).fill(3), 2];
  else sizes = [...Array((n - 4) / 3).fill(3), 2, 2];
  const groups: string[] = [];
  let at = 0;
  for (const size of sizes) {
    groups.push(chars.slice(at, at + size).join(""));
    at += size;
  }
  return groups;
}
