// The failure value of the commands that answer one (submit, screen test, pickup check), and the
// same shape made by the page for every other rejection.

export interface CommandFailure {
  kind: string;
  detail: string;
  report: string | null;
  /**
   * The request went out whole and no usable answer came back (none, or one that was not the
   * API's): the server may have acted on it. Absent when the request surely did not reach it, or
   * when the server answered.
   */
  answerLost?: boolean;
}

/** Whether the server may have acted on the failed request: it went out whole and its answer was lost. */
export function answer_lost(failure: CommandFailure): boolean {
  return failure.answerLost === true;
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
