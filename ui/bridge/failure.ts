// The failure value of the commands that answer one (submit, screen test, pickup check), and the
// same shape made by the page for every other rejection.

export interface CommandFailure {
  kind: string;
  detail: string;
  report: string | null;
  /**
   * The request went out whole and no usable answer came back (none; one that could not be read;
   * over https a page or a redirect, which only the server's side can give; a gateway's 5xx): the
   * server may have acted on it. Absent when the request did not reach it, or when the server (or
   * a proxy, or a portal over plain http) answered.
   */
  answerLost?: boolean;
  /**
   * How far the request got and what came back, as the program read it: "notSent",
   * "notConnected", "cutOff", "proxyRefused", "unusable", "refused", "serverError" or "lost".
   * Absent on a failure of no request (a failed task, a scan).
   */
  reach?: string;
  /**
   * Asking again about a send found that the server does not hold its report: the send ended as
   * this failure (it is not a question that could not be asked).
   */
  sendEnded?: boolean;
}

/** Whether the server may have acted on the failed request: it went out whole and its answer was lost. */
export function answer_lost(failure: CommandFailure): boolean {
  return failure.answerLost === true;
}

/**
 * What came back, where it must be said instead of the failure's kind: its answer lost; a
 * connection that broke off; a proxy's refusal; an answer that was not the server's; a refusal
 * that was not the server's own (its kind is "network", whose words would say that no connection
 * was made). Null where the kind says it truly: no connection, the server's own answer, or a
 * failure of no request.
 */
export type CameBack = "lost" | "cutOff" | "proxyRefused" | "unusable" | "refused";

export function what_came(failure: CommandFailure): CameBack | null {
  if (answer_lost(failure)) return "lost";
  switch (failure.reach) {
    case "cutOff":
    case "proxyRefused":
    case "unusable":
      return failure.reach;
    case "refused":
      return failure.kind === "network" ? "refused" : null;
    default:
      return null;
  }
}

export function is_command_failure(value: unknown): value is CommandFailure {
  return typeof value === "object" && value !== null && "kind" in value && "detail" in value;
}

/** The text form of any rejection value. */
export function error_text(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  if (is_command_failure(error)) return String(error.detail);
  try {
    return JSON.stringify(error) ?? String(error);
  } catch {
    return String(error);
  }
}

/** The rejection as a failure: kept when it is one, else wrapped with the given kind. */
export function to_failure(error: unknown, kind: "scan" | "server"): CommandFailure {
  if (is_command_failure(error)) return error;
  return { kind, detail: error_text(error), report: null };
}
