// The one list of views the page can show, the record of the current view, and what the frame
// derives from it (busy views, the step bar). The page has no router: a view change replaces
// the record.
import type { CommandFailure } from "../bridge/failure";
import type { CheckResult, SubmitResult } from "../bridge/types";
import type { ScanReport } from "../scoring/scan_report";

export const VIEW_NAMES = [
  "welcome",
  "scanning",
  "summary",
  "sending",
  "done",
  "maybeSent",
  "screenTest",
  "history",
  "checkCode",
  "checkAccess",
  "checkScanning",
  "checkSending",
  "checkResult",
  "careScanning",
  "care",
  "cooling",
  "failure",
] as const;

export type ViewName = (typeof VIEW_NAMES)[number];

/** The flows whose failures lead elsewhere than the main flow's. */
export type FailureFlow = "check" | "care";

export type UiView =
  | { name: "welcome" }
  | { name: "scanning"; scan: Promise<ScanReport> }
  | { name: "summary" }
  | { name: "sending" }
  | { name: "done"; submitted: SubmitResult }
  | { name: "maybeSent"; submitted: SubmitResult }
  | { name: "screenTest"; from: "summary" | "done" }
  | { name: "history" }
  | { name: "checkCode" }
  | { name: "checkAccess" }
  | { name: "checkScanning"; scan: Promise<ScanReport> }
  | { name: "checkSending" }
  | { name: "checkResult"; result: CheckResult }
  | { name: "careScanning"; scan: Promise<ScanReport> }
  | { name: "care"; payload: ScanReport }
  | { name: "cooling" }
  | { name: "failure"; failure: CommandFailure; flow?: FailureFlow };

// Every member of the union is named in the list, and every listed name has a member.
type Missing = Exclude<ViewName, UiView["name"]> | Exclude<UiView["name"], ViewName>;
const everyViewListed: [Missing] extends [never] ? true : Missing = true;
void everyViewListed;

const BUSY_VIEWS: ReadonlySet<ViewName> = new Set<ViewName>(["scanning", "sending", "checkScanning", "checkSending", "careScanning"]);

/** Views during which a command runs that must not be left: no home button, no step jumps. */
export function is_busy_view(view: Pick<UiView, "name">): boolean {
  return BUSY_VIEWS.has(view.name);
}

/** The step bar belongs to the main flow only. */
export function hides_step_bar(view: UiView): boolean {
  if (view.name === "history" || view.name === "cooling") return true;
  if (view.name.startsWith("check") || view.name.startsWith("care")) return true;
  return view.name === "failure" && view.flow !== undefined;
}

export function active_step(view: UiView): number {
  if (view.name === "done") return 2;
  if (view.name === "screenTest" && view.from === "done") return 2;
  if (view.name === "sending" || view.name === "maybeSent" || view.name === "failure") return 1;
  return 0;
}

/** Steps the bar offers as jumps: the summary of the kept scan and the done screen of the kept claim. */
export function reachable_steps(view: UiView, has_payload: boolean, has_submitted: boolean): number[] {
  if (is_busy_view(view)) return [];
  const steps: number[] = [];
  if (has_payload) steps.push(0);
  if (has_submitted) steps.push(2);
  return steps;
}
