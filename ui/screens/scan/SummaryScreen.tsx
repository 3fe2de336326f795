// The result of the main scan before anything is sent: the local preview grade, the battery and
// drive cards, the specifications, the screen-test offer, the warnings and the send button.
import type { DriveAccessState } from "../../app/shell_state";
import type { ScreenTestResult } from "../../bridge/types";
import { Button } from "../../kit/Button";
import { Icon } from "../../kit/Icon";
import { LtrText } from "../../kit/LtrText";
import { stagger_style } from "../../kit/stagger";
import { format_capacity, format_memory_size, format_number } from "../../scoring/format";
import type { LocalPreview } from "../../scoring/report";
import type { ScanReport } from "../../scoring/scan_report";
import { SiteText, UiText } from "../../texts";
import { GradeSeal } from "../send/GradeSeal";
import { split_brand_model, tidy_cpu_name, tidy_gpu_name } from "./device_names";
import { DriveAccessPanel } from "./DriveAccessPanel";
import { unread_drives_are_sata } from "./drive_bus";
import { unread_parts } from "./scan_parts";
import { ScreenTestCard } from "./ScreenTestCard";
import { BatteryCard, DriveCard, SpecCell } from "./summary_cards";

export interface SummaryScreenProps {
  payload: ScanReport;
  local: LocalPreview;
  onSend: () => void;
  onShowPayload: () => void;
  onRescan: () => void;
  sending: boolean;
  screenTest: ScreenTestResult | null;
  onScreenTest: () => void;
  onClearScreenTest: () => void;
  driveAccess: DriveAccessState | null;
  onAllowDrive: () => void;
}

export function SummaryScreen(props: SummaryScreenProps) {
  const { payload, local } = props;
  const { report, identifiable } = local;
  const title = split_brand_model(report.identity.manufacturer, report.identity.model);
  const drives = report.storage.slice(0, 2);
  const cpu = tidy_cpu_name(report.specs.cpu.name);
  const { memory, display, gpus } = report.specs;
  const gpu = gpus.find((g) => g.kind === "dedicated") ?? gpus[0];
  const gpuName = tidy_gpu_name(gpu?.name);
  const unread = unread_parts(payload);
  const pendingDrive = props.driveAccess !== null && props.driveAccess !== "granted" && props.driveAccess !== "unreadable";
  const first = drives[0];

  return (
    <div className="flex h-full flex-col">
      <div className="min-h-0 flex-1 overflow-y-auto px-12 pt-4 pb-6">
        <div className="flex items-start gap-6">
          <div className="min-w-0 flex-1">
            <p className="animate-rise text-sm font-medium text-primary" style={stagger_style(0)}>
              {UiText.summary.eyebrow}
            </p>
            {/* The focus lands on this heading: without a maker or model read it still says what it is about. */}
            <h1
              dir={title.model ? "ltr" : "rtl"}
              className={`mt-1 animate-rise text-right ${title.model ? "font-brand" : ""}`}
              style={stagger_style(1)}
              data-testid="summary-title"
            >
              {title.brand && <span className="block text-sm text-muted-foreground" data-testid="summary-brand">{title.brand}</span>}
              <span className="block truncate text-[2rem] leading-tight font-semibold tracking-tight" data-testid="summary-model">
                {title.model ?? UiText.summary.unnamed}
              </span>
            </h1>
            <p className="mt-1 animate-rise text-sm text-muted-foreground" style={stagger_style(2)} data-testid="summary-facts">
              {cpu && <LtrText>{cpu}</LtrText>}
              {memory.installedBytes !== null && <> · رم {format_memory_size(memory.installedBytes)}</>}
              {first?.capacityBytes != null && (
                <>
                  {" · "}
                  {format_capacity(first.capacityBytes)} <LtrText>{first.mediaType === "hdd" ? "HDD" : "SSD"}</LtrText>
                </>
              )}
            </p>
            <p className="mt-3 animate-rise text-xs text-muted-foreground" style={stagger_style(4)} data-testid="summary-note">
              {/* Without a score the seal says it cannot be computed; the note says why, never "partial". */}
              {report.grade.score === null
                ? UiText.summary.noGrade
                : `${report.grade.partial ? `${SiteText.grade.partial}. ` : ""}${UiText.summary.preview}`}
            </p>
          </div>
          <GradeSeal letter={report.grade.letter} score={report.grade.score} className="w-36 shrink-0" />
        </div>

        <div className={`mt-5 grid gap-3 ${drives.length === 2 ? "grid-cols-3" : "grid-cols-2"}`} data-testid="summary-cards">
          <BatteryCard battery={report.battery} stagger={3} />
          {drives.length > 0 ? (
            drives.map((d, i) => <DriveCard key={i} drive={d} stagger={4 + i} pending={pendingDrive} />)
          ) : (
            <DriveCard drive={null} stagger={4} />
          )}
        </div>

        {props.driveAccess !== null && (
          <DriveAccessPanel
            state={props.driveAccess}
            sata={unread_drives_are_sata(report.storage)}
            onAllow={props.onAllowDrive}
            className="mt-3 animate-rise"
            style={stagger_style(5)}
          />
        )}

        <section
          aria-label={UiText.summary.specs}
          className="mt-3 grid animate-rise grid-cols-5 gap-4 rounded-3xl border bg-card px-5 py-4"
          style={stagger_style(6)}
          data-testid="summary-specs"
        >
          <SpecCell label={SiteText.specs.cpu} latin>
            {cpu ?? "—"}
          </SpecCell>
          <SpecCell label={SiteText.specs.ram}>
            {memory.installedBytes !== null ? format_memory_size(memory.installedBytes) : "—"}
            {memory.type && (
              <>
                {" "}
                <LtrText>{memory.type}</LtrText>
              </>
            )}
          </SpecCell>
          <SpecCell label={SiteText.specs.gpu} latin>
            {gpuName ?? "—"}
          </SpecCell>
          <SpecCell label={SiteText.specs.display}>
            {display.width !== null && display.height !== null ? (
              <>
                <LtrText>{`${display.width}×${display.height}`}</LtrText>
                {display.refreshHz !== null && ` · ${format_number(display.refreshHz)} هرتز`}
              </>
            ) : (
              "—"
            )}
          </SpecCell>
          <SpecCell label={SiteText.specs.os} latin>
            {report.specs.os.name ?? "—"}
          </SpecCell>
        </section>

        <div className="mt-3">
          <ScreenTestCard result={props.screenTest} onStart={props.onScreenTest} onClear={props.onClearScreenTest} stagger={7} />
        </div>

        {(unread.length > 0 || !identifiable) && (
          <div
            role="note"
            className="mt-3 flex animate-rise gap-3 rounded-3xl border border-warning/45 bg-warning/10 p-4 text-sm"
            style={stagger_style(7)}
            data-testid="summary-warnings"
          >
            <Icon name="danger-triangle-linear" size={20} className="mt-0.5 text-warning-foreground" />
            <div className="flex flex-col gap-1">
              {unread.length > 0 && (
                <div data-testid="summary-unread">
                  <p className="font-semibold">
                    {UiText.summary.issuesTitle}: {unread.map((key) => UiText.parts[key]).join("، ")}
                  </p>
                  {report.grade.score !== null && <p>{UiText.summary.issuesBody}</p>}
                </div>
              )}
              {!identifiable && <p className="font-semibold text-warning-foreground">{UiText.summary.noIdentity}</p>}
            </div>
          </div>
        )}
      </div>

      <div className="flex shrink-0 flex-wrap items-center gap-3 border-t bg-background px-12 py-4">
        <Button size="lg" onClick={props.onSend} disabled={props.sending || !identifiable} data-testid="send-button">
          <Icon name="plane-linear" className="-scale-x-100" />
          {UiText.summary.send}
        </Button>
        <Button variant="outline" size="lg" onClick={props.onShowPayload}>
          <Icon name="eye-linear" />
          {UiText.summary.whatIsSent}
        </Button>
        <Button variant="ghost" className="ms-auto" onClick={props.onRescan}>
          <Icon name="restart-linear" />
          {UiText.summary.rescan}
        </Button>
      </div>
    </div>
  );
}
