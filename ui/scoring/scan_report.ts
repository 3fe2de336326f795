// The scan report exactly as the scan commands answer it: the scanner's record field lists
// (src/scanner/model/report_fields.hpp) write it, and a test holds this type to what the
// program prints (tests/scan_tool/check_page_type.cmake); the compiler holds it to leaving out
// no key the program always writes (scan_report_written.ts). Every section and every entry of
// gpus and storage carries its status, and a reason only when it has one; every other key is
// always there, absent values as null. The raw keys (base64 texts) are null unless the scan
// included raw data.

export type SectionStatus = "ok" | "unavailable" | "error";

export interface Section {
  status: SectionStatus;
  reason?: string;
}

export interface ReportApp {
  version: string;
  buildHash: string | null;
  elevated: boolean;
}

export interface ReportSession {
  id: string;
  nonce: string;
}

export interface OsInfo {
  name: string | null;
  version: string | null;
  build: string | null;
  arch: string | null;
}

export interface IdentityInfo extends Section {
  manufacturer: string | null;
  model: string | null;
  smbiosUuid: string | null;
  biosSerial: string | null;
  boardSerial: string | null;
  rawSmbios: string | null;
}

export interface CpuInfo extends Section {
  name: string | null;
  manufacturer: string | null;
  cores: number | null;
  threads: number | null;
  baseMhz: number | null;
  maxMhz: number | null;
}

/** A memory module carries no status of its own: the memory section's is its status. */
export interface MemoryModule {
  slot: string | null;
  bytes: number | null;
  type: string | null;
  speedMhz: number | null;
  manufacturer: string | null;
  partNumber: string | null;
  serial: string | null;
}

export interface MemoryInfo extends Section {
  installedBytes: number | null;
  osVisibleBytes: number | null;
  slotsTotal: number | null;
  modules: MemoryModule[];
}

export type GpuKind = "integrated" | "dedicated" | "unknown";

export interface GpuInfo extends Section {
  name: string | null;
  kind: GpuKind;
  pciVendorId: string | null;
  pciDeviceId: string | null;
  vramBytes: number | null;
  driverVersion: string | null;
}

export interface DisplayInfo extends Section {
  width: number | null;
  height: number | null;
  refreshHz: number | null;
  panelManufacturer: string | null;
  panelId: string | null;
  panelSerial: string | null;
  rawEdid: string | null;
}

export interface BatteryInfo extends Section {
  present: boolean | null;
  designMwh: number | null;
  fullChargeMwh: number | null;
  cycleCount: number | null;
  chemistry: string | null;
  manufacturer: string | null;
  deviceName: string | null;
  serial: string | null;
}

export interface Smart {
  percentageUsed: number | null;
  remainingLifePct: number | null;
  /** Decimal digits: the counter can pass what a JSON number holds exactly. */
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
  firmware: string | null;
  bus: DriveBus;
  mediaType: MediaType;
  capacityBytes: number | null;
  isSystemDisk: boolean;
  removable: boolean;
  smart: Smart | null;
  rawSmart: string | null;
}

export interface ScanReport {
  schemaVersion: number;
  app: ReportApp;
  session: ReportSession;
  os: OsInfo;
  identity: IdentityInfo;
  cpu: CpuInfo;
  memory: MemoryInfo;
  gpus: GpuInfo[];
  display: DisplayInfo;
  battery: BatteryInfo;
  storage: DriveInfo[];
}
