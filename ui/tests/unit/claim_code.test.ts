import { describe, expect, it } from "vitest";
import { claim_code_groups } from "../../screens/send/claim_code";

describe("claim code groups", () => {
  it.each([
    ["", []],
    ["K7M", ["K7M"]],
    ["K7M2", ["K7M2"]],
    ["K7M2Q", ["K7M", "2Q"]],
    ["K7M2Q9", ["K7M", "2Q9"]],
    ["K7M2Q9X", ["K7M", "2Q", "9X"]],
    ["K7M2Q9XA", ["K7M2", "Q9XA"]],
    ["K7M2Q9XAB", ["K7M", "2Q9", "XAB"]],
    ["K7M2Q9XABC", ["K7M", "2Q9", "XA", "BC"]],
    ["K7M2Q9XABCD", ["K7M", "2Q9", "XAB", "CD"]],
  ])("%s", (code, groups) => {
    expect(claim_code_groups(code)).toEqual(groups);
    expect(claim_code_groups(code).join("")).toBe(code);
  });
});
