// Serial numbers as firmware reports them: placeholders and filler become null.

const SERIAL_PLACEHOLDERS: ReadonlySet<string> = new Set([
  "",
  "NONE",
  "N/A",
  "NA",
  "NULL",
  "UNKNOWN",
  "DEFAULT STRING",
  "TO BE FILLED BY O.E.M.",
  "TO BE FILLED BY OEM",
  "SYSTEM SERIAL NUMBER",
  "SYSTEM PRODUCT NAME",
  "BASE BOARD SERIAL NUMBER",
  "CHASSIS SERIAL NUMBER",
  "SERIAL NUMBER",
  "INVALID",
  "NOT APPLICABLE",
  "NOT SPECIFIED",
  "OEM",
  "O.E.M.",
  "123456789",
  "1234567890",
  "03000200-0400-0500-0006-000700080009",
]);

export function clean_serial(serial: string | null | undefined): string | null {
  if (serial === null || serial === undefined) return null;
  const text = serial.trim().replace(/\s+/g, " ").toUpperCase();
  if (SERIAL_PLACEHOLDERS.has(text)) return null;
  const core = [...text.replace(/[\s\-_.:]/g, "")];
  if (core.length < 4 || core.every((c) => c === core[0])) return null;
  return text;
}

/** A drive serial without its trailing dots; null when nothing is left. */
export function trim_drive_serial(serial: string | null | undefined): string | null {
  if (serial === null || serial === undefined) return null;
  const text = serial.replace(/\.+$/, "");
  return text === "" ? null : text;
}
