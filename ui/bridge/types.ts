// Answers of the application commands, as far as the page reads them.

export interface AppInfo {
  version: string;
  server: string;
  [key: string]: unknown;
}

export interface SubmitResult {
  claimCode: string;
  claimUrl: string;
  claimExpiresAt: string;
  gradeLetter: string | null;
  gradeScore: number | null;
  gradePartial: boolean;
  viaProxy: boolean;
  /**
   * Null when the report's record was kept in the history; else why it was not (the program's
   * text, as "No space left on device (os error 28)"). The claim code is then kept nowhere.
   */
  historyError: string | null;
  /**
   * The name under which the record set aside a file in the list's place that was not a list
   * (kept in the same folder, nothing deleted); null or absent when there was none.
   */
  historyKeptAs?: string | null;
  /**
   * The upload went out whole but no usable answer came, and the server did not yet say it holds the
   * report: it may have reached the server. The grade is then unknown (null) and the record in
   * the list is marked as not confirmed.
   */
  unconfirmed?: boolean;
  /** The session the claim belongs to: what `check_send` asks about. */
  sessionId?: string;
  /**
   * The server holds the report, but its answer to the upload (which carries the grade) never
   * reached the program: the grade fields are null because the grade is not known here, not
   * because the server could not give one. It shows on the certificate page behind the claim link.
   */
  gradeUnknown?: boolean;
  /**
   * The report's record is in the list of sent reports but still marked as not confirmed: making
   * it confirmed failed, for this reason (the program's text). Null or absent when it was settled,
   * or needed no settling. Not the same as `historyError`, where the record is kept nowhere.
   */
  recordNotSettled?: string | null;
}

/** A send's answer no page showed: its SubmitResult, or the failure it was refused with. */
export interface SendOutcomeAnswer {
  running: boolean;
  outcome: { ok: boolean; answer: unknown } | null;
}

export type PublicationState = "waiting" | "published" | "expired" | "unknown";

export interface PollResult {
  state: PublicationState;
  certificateUrl: string | null;
  publicId: string | null;
}

export interface PairedTarget {
  publicId: string;
  model?: string | null;
  testedAt: string;
}

/** One side of a compared part: as certified, or as found now. */
export interface PartSide {
  label?: string | null;
  serial?: string | null;
  bytes?: number | null;
  /** Per-module capacities in bytes; read for memory only. */
  modules?: number[] | null;
}

export interface CheckPart {
  kind: string;
  status: string;
  before: PartSide | null;
  after: PartSide | null;
}

export interface CheckHealth {
  kind: string;
  beforePct: number | null;
  afterPct: number | null;
  samePart?: boolean | null;
}

export interface CheckResult {
  verdict: "match" | "changed" | "different_device" | "uncertain";
  parts: CheckPart[];
  health: CheckHealth[];
}

export interface HistoryItem {
  sessionId: string;
  sentAt: number;
  manufacturer: string | null;
  model: string | null;
  gradeLetter: string | null;
  gradeScore: number | null;
  /** Cleared once the claim has expired. */
  claimCode: string | null;
  claimUrl: string | null;
  claimExpiresAt: string;
  certificateUrl: string | null;
  publicId: string | null;
  expired: boolean;
  /** A send whose upload got no usable answer, kept so its claim code is not lost; absent: confirmed. */
  unconfirmed?: boolean;
}

/**
 * What a clear or a removal of the history answers: null when it changed the list; the name the
 * list's file was set aside under (as "history.json.invalid.1", in the same folder) when that file
 * did not read as a history, so the program kept it rather than delete it: the list is then empty.
 */
export type HistoryChangeAnswer = null | { keptAs: string };

/**
 * The copies of the list's file set aside that stand in the data folder now ("history.json.invalid.1",
 * ... in number order) and the folder's full path. They may hold claim codes of earlier reports;
 * the program never deletes them. `folder` is empty without a data folder.
 */
export interface HistoryCopies {
  folder: string;
  copies: string[];
}

/**
 * What the set-aside button's command answers: the name the file was kept under when, at the
 * click, it did not read as a history; else the list it holds now (the file read as a list by
 * then, so nothing was moved or deleted). `absent`: no file stood in the list's place by the
 * click, so the list is empty and a new one starts with the next report.
 */
export type HistorySetAsideAnswer = { keptAs: string } | { list: HistoryItem[]; absent?: boolean };

/**
 * What a refresh of the history answers: the list after it, how many records it asked the server
 * about, and how many of those questions got no answer it could use (no server reached, a refused
 * or unusable answer, or a record not asked once the refresh's time was up). Those records stand
 * as they were: the list is brought up to date only when `unanswered` is 0.
 */
export interface HistoryRefreshAnswer {
  list: HistoryItem[];
  asked: number;
  unanswered: number;
}

export type StorageAccess = "open" | "locked";
export type UnlockAnswer = "granted" | "unreadable" | "declined" | "failed";

export interface CoolingSample {
  tMs: number;
  load: boolean;
  performancePct: number | null;
  mhz: number | null;
  busyPct: number | null;
  tempC: number | null;
  powerW: number | null;
}

export interface CoolingProgress {
  state: "running" | "done" | "cancelled" | "error";
  elapsedMs: number;
  idleMs: number;
  totalMs: number;
  baseMhz: number | null;
  onAc: boolean | null;
  saver: boolean | null;
  threads?: number;
  samples: CoolingSample[];
}

/** A point marked on the screen test, in physical pixels from the top-left corner. */
export interface ScreenTestMark {
  x: number;
  y: number;
  color: string;
}

/** The screen-test record: built by the page, sent unchanged with the report. */
export interface ScreenTestResult {
  version: 1;
  screen: { width: number; height: number };
  colors: string[];
  defects: ScreenTestMark[];
  durationMs: number;
}
