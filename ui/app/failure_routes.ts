// Where the buttons of the failure screen lead, by the flow that failed and the failure's kind.
import type { FailureFlow } from "./views";

export type ShellAction =
  | "start_scan"
  | "send_report"
  | "show_summary"
  | "go_home"
  | "start_pickup_check"
  | "begin_pickup_scan"
  | "submit_pickup_check"
  | "start_battery_care";

export interface FailureRoutes {
  retry: ShellAction;
  rescan: ShellAction;
  back: ShellAction;
  /** A scan result is there to go back to (the back button says so). */
  hasResult: boolean;
}

export function failure_routes(flow: FailureFlow | undefined, kind: string, hasPayload: boolean): FailureRoutes {
  if (flow === "check") {
    // A pairing that expired or was refused needs a new code; a failed scan is taken again; any
    // other failure retries the comparison with the scan already taken.
    const retry: ShellAction =
      kind === "expired" || kind === "badCode" ? "start_pickup_check" : kind === "scan" ? "begin_pickup_scan" : "submit_pickup_check";
    return { retry, rescan: "begin_pickup_scan", back: "go_home", hasResult: false };
  }
  if (flow === "care") return { retry: "start_battery_care", rescan: "start_battery_care", back: "go_home", hasResult: false };
  return {
    retry: kind === "scan" ? "start_scan" : "send_report",
    rescan: "start_scan",
    back: hasPayload ? "show_summary" : "go_home",
    hasResult: hasPayload,
  };
}
