// The scan report builders of tests/fixtures, typed for the unit tests.
import * as shared from "../fixtures/scan_report.mjs";
import type { DriveInfo, ScanReport, Smart } from "../../scoring/scan_report";

export const smart = (over: Partial<Smart> = {}): Smart => shared.smart(over);
export const drive = (over: Partial<DriveInfo> = {}): DriveInfo => shared.drive(over) as DriveInfo;
export const scan = (over: Partial<ScanReport> = {}): ScanReport => shared.scan(over) as ScanReport;
