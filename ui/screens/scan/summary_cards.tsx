// The cards of the summary: battery, drives and the specification cells.
import type { CSSProperties, ReactNode } from "react";
import { Icon } from "../../kit/Icon";
import { LtrText } from "../../kit/LtrText";
import { RingGauge, band_tone } from "../../kit/RingGauge";
import { stagger_style } from "../../kit/stagger";
import type { BatteryHealth } from "../../scoring/battery";
import { round_half_up } from "../../scoring/config";
import type { DriveSummary } from "../../scoring/drives";
import { format_bytes_written, format_hours, format_number, format_percent } from "../../scoring/format";
import { SiteText, UiText, isolate } from "../../texts";
import { bus_label } from "./drive_bus";

function Card({ children, style, testId }: { children: ReactNode; style?: CSSProperties; testId: string }) {
  return (
    <div className="flex min-w-0 animate-rise items-center gap-4 rounded-3xl border bg-card p-4" style={style} data-testid={testId}>
      {children}
    </div>
  );
}

function Gauge({ value, band, icon }: { value: number | null; band: string | null; icon: "battery-full-linear" | "ssd-round-linear" }) {
  return (
    <RingGauge value={value} tone={band_tone(band)} size={108}>
      <Icon name={icon} size={18} className="mx-auto text-muted-foreground" />
      <span className="text-lg font-semibold tabular-nums">{value !== null ? format_percent(value) : "—"}</span>
    </RingGauge>
  );
}

const wh = (mwh: number) => format_number(round_half_up(mwh / 1000));

export function BatteryCard({ battery, stagger }: { battery: BatteryHealth; stagger: number }) {
  return (
    <Card style={stagger_style(stagger)} testId="battery-card">
      <Gauge value={battery.healthPct} band={battery.band} icon="battery-full-linear" />
      <div className="min-w-0 flex-1 text-sm">
        <p className="text-muted-foreground">{UiText.summary.battery}</p>
        <p className="mt-0.5 text-base font-semibold" data-testid="battery-band">
          {battery.band
            ? SiteText.bands[battery.band]
            : battery.availability === "unsupported"
              ? UiText.summary.noBattery
              : UiText.summary.unreadable}
        </p>
        {battery.cycleCount !== null && (
          <p className="mt-1 text-muted-foreground">
            {format_number(battery.cycleCount)} {UiText.summary.cycles}
          </p>
        )}
        {battery.fullChargeMwh !== null && battery.designMwh !== null && (
          <p className="text-muted-foreground">
            {UiText.summary.capacity}: <LtrText>{`${wh(battery.fullChargeMwh)} / ${wh(battery.designMwh)} Wh`}</LtrText>
          </p>
        )}
      </div>
    </Card>
  );
}

export function DriveCard({ drive, stagger, pending = false }: { drive: DriveSummary | null; stagger: number; pending?: boolean }) {
  const status = drive?.band
    ? SiteText.bands[drive.band]
    : drive && pending
      ? UiText.driveAccess.needsPermission
      : UiText.summary.unreadable;
  return (
    <Card style={stagger_style(stagger)} testId="drive-card">
      <Gauge value={drive?.healthPct ?? null} band={drive?.band ?? null} icon="ssd-round-linear" />
      <div className="min-w-0 flex-1 text-sm">
        <p className="text-muted-foreground">
          {UiText.summary.storage}
          {drive?.bus && (
            <>
              {" · "}
              <span data-testid="drive-bus">{isolate(bus_label(drive.bus))}</span>
            </>
          )}
        </p>
        <p className="mt-0.5 text-base font-semibold" data-testid="drive-status">
          {status}
        </p>
        {drive?.model && (
          <p className="truncate text-muted-foreground" dir="ltr" style={{ textAlign: "right" }} title={drive.model}>
            {drive.model}
          </p>
        )}
        {drive?.powerOnHours != null && (
          <p className="text-muted-foreground">
            {UiText.summary.powerOn}: {format_hours(drive.powerOnHours)}
          </p>
        )}
        {drive?.bytesWritten != null && (
          <p className="text-muted-foreground">
            {UiText.summary.written}: {format_bytes_written(drive.bytesWritten)}
          </p>
        )}
        {drive?.flags.map((flag) => (
          <p key={flag} className="text-copper">
            {SiteText.storage.flags[flag]}
          </p>
        ))}
      </div>
    </Card>
  );
}

export function SpecCell({ label, latin = false, children }: { label: string; latin?: boolean; children: ReactNode }) {
  return (
    <div className="min-w-0">
      <p className="text-xs text-muted-foreground">{label}</p>
      <p className="mt-0.5 truncate font-medium" dir={latin ? "ltr" : undefined} style={latin ? { textAlign: "right" } : undefined}>
        {children}
      </p>
    </div>
  );
}
