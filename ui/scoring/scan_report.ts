// The scan report as the scan commands answer it. Every section and list entry carries its
// status; absent values are null and lists are always present.

export type SectionStatus = "ok" | "unavailable" | "error";

export interface Section {
  status: SectionStatus | string;
  reason?: string;
}

export interface IdentityInfo extends Section {
  manufacturer: string | null;
  model: string | null;
  smbiosUuid: string | null;
  boardSerial: string | null;
  biosSerial: string | null;
}

export interface CpuInfo extends Section {
  name: string | null;
  cores: number | null;
  threads: number | null;
  baseMhz: number | null;
  maxMhz: number | null;
}

export interface MemoryModule extends Section {
  slot: string | null;
  bytes: number | null;
  type: string | null;
  speedMhz: number | null;
  serial: string | null;
}

export interface MemoryInfo extends Section {
  installedBytes: number | null;
  osVisibleBytes: number | null;
  slotsTotal: number | null;
  modules: MemoryModule[];
}

export interface GpuInfo extends Section {
  name: string | null;
  kind: "integrated" | "dedicated" | "unknown" | string | null;
  pciVendorId: string | null;
  vramBytes: number | null;
}

export interface DisplayInfo extends Section {
  width: number | null;
  height: number | null;
  refreshHz: number | null;
  panelManufacturer: string | null;
  panelId: string | null;
  panelSerial: string | null;
}

export interface BatteryInfo extends Section {
  present: boolean | null;
  designMwh: number | null;
  fullChargeMwh: number | null;
  cycleCount: number | null;
  serial: string | null;
}

export interface Smart {
  percentageUsed: number | null;
  remainingLifePct: number | null;
  bytesWritten: string | null;
  powerOnHours: number | null;
  unsafeShutdowns: number | null;
  mediaErrors: number | null;
  criticalWarning: number | null;
  reallocatedSectors: number | null;
  pendingSectors: number | null;
  temperatureC: number | null;
}

export type DriveBus = "nvme" | "sata" | "usb" | "other";
export type MediaType = "ssd" | "hdd" | "unknown";

export interface DriveInfo extends Section {
  model: string | null;
  serial: string | null;
  bus: DriveBus | string | null;
  mediaType: MediaType | string | null;
  capacityBytes: number | null;
  isSystemDisk: boolean | null;
  removable: boolean | null;
  smart: Smart | null;
}

export interface ScanReport {
  schemaVersion: number;
  app: { version: string; buildHash: string; elevated: boolean };
  session: { id: string; nonce: string };
  os: { name: string | null; version?: string | null; build: string | null; arch?: string | null };
  identity: IdentityInfo;
  cpu: CpuInfo;
  memory: MemoryInfo;
  gpus: GpuInfo[];
  display: DisplayInfo;
  battery: BatteryInfo;
  storage: DriveInfo[];
  rawSmbios?: string | null;
  rawEdid?: string | null;
  rawSmart?: string | null;
}
