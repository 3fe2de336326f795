// The cooling progress builder of tests/fixtures, typed for the unit tests.
import * as shared from "../fixtures/cooling_progress.mjs";
import type { CoolingProgress } from "../../bridge/types";

type Series = number | null | ((i: number) => number | null);

export interface CoolingRecordOptions {
  idle?: number;
  load?: number;
  baseMhz?: number | null;
  idlePct?: Series;
  pct?: Series;
  idleBusy?: Series;
  busy?: Series;
  idleTemp?: Series;
  temp?: Series;
  idlePower?: Series;
  power?: Series;
  onAc?: boolean | null;
  saver?: boolean | null;
  state?: CoolingProgress["state"];
}

// The builder's own defaults make TypeScript read its options as numbers only.
const build = shared.cooling_progress as (options: CoolingRecordOptions) => unknown;

export const cooling_progress = (options: CoolingRecordOptions = {}): CoolingProgress => build(options) as CoolingProgress;
