import type { AppInfo } from "../bridge/types";

/** The server's built-in address, used for the site links until `app_info` names the server. */
export const DEFAULT_SITE_BASE = "https://zorvan.app";

export function site_base(info: AppInfo | null): string {
  return info?.server ? info.server.replace(/\/+$/, "") : DEFAULT_SITE_BASE;
}
