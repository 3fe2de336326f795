import type { AppInfo } from "../bridge/types";

/**
 * The site links live under the server's address; until `app_info` names the server (or outside
 * the program) they use the program's built-in server address, the one the host falls back to.
 */
export const DEFAULT_SITE_BASE = "https://api.zorvan.app";

export function site_base(info: AppInfo | null): string {
  return info?.server ? info.server.replace(/\/+$/, "") : DEFAULT_SITE_BASE;
}
