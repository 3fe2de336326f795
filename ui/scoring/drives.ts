// Health, warning flags and summaries of the internal drives.
import { ScoringConfig, band_for, clamp_pct, round_half_up, type Band, type DriveFlag } from "./config";
import { trim_drive_serial } from "./serial";
import type { DriveInfo } from "./scan_report";

export interface DriveSummary {
  source: "system";
  availability: "ok" | "unreadable";
  model: string | null;
  serial: string | null;
  bus: string | null;
  mediaType: string | null;
  capacityBytes: number | null;
  isSystemDisk: boolean | null;
  healthPct: number | null;
  band: Band | null;
  powerOnHours: number | null;
  usageMonths: number | null;
  bytesWritten: string | null;
  flags: DriveFlag[];
}

const present = (n: number | null | undefined): n is number => n !== null && n !== undefined;
const nonzero = (n: number | null | undefined) => present(n) && n !== 0;

export function drive_health_pct(drive: DriveInfo): number | null {
  const smart = drive.smart;
  if (!smart) return null;
  if (drive.bus === "nvme" && present(smart.percentageUsed)) return clamp_pct(100 - smart.percentageUsed);
  if (drive.mediaType === "ssd" || drive.bus === "nvme") {
    return present(smart.remainingLifePct) ? clamp_pct(smart.remainingLifePct) : null;
  }
  if (drive.mediaType !== "hdd") return null;
  let pct = 95;
  const hours = smart.powerOnHours ?? 0;
  if (hours > 35_000) pct = Math.min(pct, 70);
  else if (hours > 20_000) pct = Math.min(pct, 82);
  if (nonzero(smart.reallocatedSectors)) pct = Math.min(pct, 60);
  if (nonzero(smart.pendingSectors)) pct = Math.min(pct, 45);
  return pct;
}

export function drive_flags(drive: DriveInfo): DriveFlag[] {
  const smart = drive.smart;
  if (!smart) return [];
  const flags: DriveFlag[] = [];
  if (nonzero(smart.criticalWarning)) flags.push("critical_warning");
  if (nonzero(smart.mediaErrors)) flags.push("media_errors");
  if (nonzero(smart.reallocatedSectors)) flags.push("reallocated_sectors");
  if (nonzero(smart.pendingSectors)) flags.push("pending_sectors");
  if ((smart.unsafeShutdowns ?? 0) >= ScoringConfig.manyUnsafeShutdowns) flags.push("many_unsafe_shutdowns");
  return flags;
}

export function summarize_drive(drive: DriveInfo): DriveSummary {
  const healthPct = drive.status === "ok" && drive.smart ? drive_health_pct(drive) : null;
  const powerOnHours = drive.smart?.powerOnHours ?? null;
  return {
    source: "system",
    availability: healthPct !== null ? "ok" : "unreadable",
    model: drive.model ?? null,
    serial: trim_drive_serial(drive.serial),
    bus: drive.bus ?? null,
    mediaType: drive.mediaType ?? null,
    capacityBytes: drive.capacityBytes ?? null,
    isSystemDisk: drive.isSystemDisk ?? null,
    healthPct,
    band: healthPct !== null ? band_for(healthPct) : null,
    powerOnHours,
    usageMonths: powerOnHours !== null ? round_half_up(powerOnHours / ScoringConfig.normalUseHoursPerMonth) : null,
    bytesWritten: drive.smart?.bytesWritten ?? null,
    flags: drive_flags(drive),
  };
}

export function is_internal_drive(drive: DriveInfo): boolean {
  return drive.bus !== "usb" && drive.removable !== true;
}

export function summarize_drives(drives: readonly DriveInfo[]): DriveSummary[] {
  const internal = drives.filter(is_internal_drive);
  const ordered = [...internal.filter((d) => d.isSystemDisk === true), ...internal.filter((d) => d.isSystemDisk !== true)];
  return ordered.map(summarize_drive);
}
