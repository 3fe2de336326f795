// Plausibility checks of parts that are sometimes faked or misreported: the graphics vendor
// against the name, the memory modules against the installed total, the drive size against
// the size in its model name.
import { is_internal_drive } from "./drives";
import type { DriveInfo, GpuInfo, MemoryInfo, ScanReport } from "./scan_report";

export interface AuthenticityCheck {
  kind: "gpu" | "ram" | "storage";
  subject: string | null;
  status: "pass" | "warn" | "unknown";
  reason: string;
}

type Vendor = "nvidia" | "amd" | "intel" | "microsoft";

const GPU_VENDOR_IDS: Record<string, Vendor> = {
  "10DE": "nvidia",
  "1002": "amd",
  "1022": "amd",
  "8086": "intel",
  "1414": "microsoft",
};

// A word ends where something other than a letter, digit or underscore stands, in any script
// ("arcé" is not the word "arc").
const WORD_CHAR = String.raw`[\p{L}\p{Nd}_]`;

function word(text: string, w: string): boolean {
  return new RegExp(`(?<!${WORD_CHAR})${w}(?!${WORD_CHAR})`, "u").test(text);
}

export function vendor_from_gpu_name(name: string): Vendor | null {
  const n = name.toLowerCase();
  if (n.includes("nvidia") || n.includes("geforce") || n.includes("quadro") || word(n, "rtx") || word(n, "gtx")) {
    return "nvidia";
  }
  if (word(n, "amd") || n.includes("radeon") || word(n, "ati")) return "amd";
  if (n.includes("intel") || word(n, "iris") || word(n, "arc") || n.includes("uhd graphics")) return "intel";
  return null;
}

export function check_gpu_vendor(gpu: GpuInfo): AuthenticityCheck {
  const base = { kind: "gpu" as const, subject: gpu.name ?? null };
  if (!gpu.pciVendorId) return { ...base, status: "unknown", reason: "no_pci_id" };
  const vendor = Object.prototype.hasOwnProperty.call(GPU_VENDOR_IDS, gpu.pciVendorId)
    ? GPU_VENDOR_IDS[gpu.pciVendorId]
    : undefined;
  if (!vendor) return { ...base, status: "unknown", reason: "unknown_vendor" };
  if (vendor === "microsoft") return { ...base, status: "unknown", reason: "generic_driver" };
  const named = gpu.name ? vendor_from_gpu_name(gpu.name) : null;
  if (named !== null && named !== vendor) return { ...base, status: "warn", reason: "vendor_mismatch" };
  return { ...base, status: "pass", reason: "vendor_match" };
}

export function check_ram_sum(memory: MemoryInfo): AuthenticityCheck {
  const base = { kind: "ram" as const, subject: null };
  const installed = memory.installedBytes;
  const modules = memory.modules;
  if (
    memory.status !== "ok" ||
    installed === null ||
    installed === undefined ||
    installed === 0 ||
    modules.length === 0 ||
    modules.some((m) => m.bytes === null || m.bytes === undefined)
  ) {
    return { ...base, status: "unknown", reason: "no_module_data" };
  }
  const tolerance = installed * 0.01;
  const sum = modules.reduce((total, m) => total + (m.bytes as number), 0);
  const visible = memory.osVisibleBytes;
  if (Math.abs(sum - installed) > tolerance || (visible !== null && visible !== undefined && visible > installed + tolerance)) {
    return { ...base, status: "warn", reason: "module_sum_mismatch" };
  }
  return { ...base, status: "pass", reason: "module_sum_match" };
}

/** The size a drive's model name announces ("1TB", "512 GB", "256G"), in bytes. */
export function size_from_model_name(model: string | null | undefined): number | null {
  if (!model) return null;
  const match = new RegExp(String.raw`(\d+(?:\.\d+)?)\s?(TB|GB|T|G)(?!${WORD_CHAR})`, "iu").exec(model);
  if (!match) return null;
  const unit = match[2].toUpperCase().startsWith("T") ? 1e12 : 1e9;
  return Number(match[1]) * unit;
}

export function check_drive_capacity(drive: DriveInfo): AuthenticityCheck {
  const base = { kind: "storage" as const, subject: drive.model ?? null };
  const size = size_from_model_name(drive.model);
  const capacity = drive.capacityBytes;
  if (size !== null && size !== 0 && capacity !== null && capacity !== undefined && capacity !== 0) {
    if (Math.abs(capacity - size) / size > 0.15) return { ...base, status: "warn", reason: "capacity_mismatch" };
  }
  if (drive.status !== "ok" || !drive.smart) return { ...base, status: "unknown", reason: "no_smart" };
  return { ...base, status: "pass", reason: "capacity_consistent" };
}

export function authenticity_checks(scan: ScanReport): AuthenticityCheck[] {
  return [
    ...scan.gpus.map(check_gpu_vendor),
    check_ram_sum(scan.memory),
    ...scan.storage.filter(is_internal_drive).map(check_drive_capacity),
  ];
}
