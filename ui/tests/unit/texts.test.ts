import { describe, expect, it } from "vitest";
import { SiteText, UiText, failure_text } from "../../texts";

const LRI = "\u2066";
const PDI = "\u2069";

// Every key path the screens read, grouped as the screens use them.
const UI_KEYS: Record<string, string> = {
  "": "brandLatin tagline home steps",
  window: "minimize maximize restore close restarted restartedSendBody restartedBody dismiss",
  theme: "label system light dark",
  welcome: "title start duration tools toolNames.check toolNames.care toolNames.cooling forBuyer",
  cooling:
    "eyebrow title body privateNote before prep fanNote start duration starting idlePhase loadPhase remaining clock ofBase stop " +
    "chartBase chartIdle chartLoad chartCaption verdicts.good.title verdicts.good.body verdicts.fair.title verdicts.fair.body " +
    "verdicts.throttling.title verdicts.throttling.body verdicts.limited.title verdicts.limited.body verdicts.unknown.title " +
    "verdicts.unknown.body notes.battery notes.saver notes.short notes.notSaturated notes.hot stats.sustained stats.peak " +
    "stats.base stats.drop stats.temp stats.tempHint stats.power stats.powerIdle tipsTitle tips failed again back",
  care:
    "eyebrow title privateNote scanContext health cycles capacity noBattery unreadable noBatteryTips unreadableTips best where tipsTitle tips.chargeLimit.title " +
    "tips.chargeLimit.body tips.chargeLimit.generic tips.range.title tips.range.body tips.heat.title tips.heat.body " +
    "tips.storage.title tips.storage.body tips.charger.title tips.charger.body tips.calibrate.title tips.calibrate.body " +
    "tips.replace.title tips.replace.body again back",
  check:
    "eyebrow title body steps codeLabel submit pairing badCode network server expiredTitle expired goneTitle gone newCode privacy " +
    "back target driveTitle driveBody tested comparing pairLost.title pairLost.body codeUsedUp scanLost.title scanLost.body " +
    "comparingSteps differences allSame unknownParts done again",
  parts: "identity cpu memory gpu display battery storage",
  maybeSent:
    "eyebrow title body codeLabel linkLabel checkAgain checking stillUnknown checkFailed checkFailedWhy.network " +
    "checkFailedWhy.proxyRefused checkFailedWhy.noAnswer checkFailedWhy.server " +
    "checkFailedWhy.other checkFailedDetail sendAgain sendAgainWarning " +
    "sendAgainConfirm cancel notKeptBody askedAt askedAgainAt",
  scanning: "title subtitle reading waiting done failed absent",
  summary:
    "eyebrow unnamed preview battery storage cycles capacity powerOn written specs unreadable noBattery bus.nvme bus.sata bus.usb bus.other noGrade issuesTitle issuesBody noIdentity " +
    "send whatIsSent rescan",
  driveAccess:
    "badge locked.title locked.body asking.title asking.body reading.title reading.body granted.title granted.body declined.title " +
    "declined.body unreadable.title unreadable.body failed.title failed.body allow retry skip continue needsPermission lockedTitle",
  payload: "title body sentTitle sent notSentTitle notSent serialsNote showJson hideJson rawNote reportNote close",
  sending: "title steps answerLost.title answerLost.body serverError.title serverError.body",
  done:
    "eyebrow title steps openNote codeLabel codeHelp notKept notKeptBody notKeptLink notKeptExpired " +
    "notKeptWhy.inUse notKeptWhy.busy notKeptWhy.changing notKeptWhy.notReadYet notKeptWhy.readCut notKeptWhy.lease notKeptWhy.denied notKeptWhy.writeRefused notKeptWhy.diskFull notKeptDiskFullWayOn notKeptDeniedWayOn notKeptWriteRefusedWayOn keptAside copy copied open expires waiting publishedEyebrow publishedTitle publishedBody " +
    "view copyLink linkCopied expired expiredEyebrow expiredTitle expiredCode unknown openFailed closeApp backToResult newCheck viaProxy " +
    "gradeUnknownTitle gradeUnknownBody gradeUnknownWhere.waiting gradeUnknownWhere.published gradeUnknownWhere.expired recordNotSettled recordNotSettledWhy",
  screenTest:
    "offerTitle offerBody offerBadge offerStart offerLater ready readyNote remove added adding retry attached attachedLabel title body " +
    "rules keysTitle guideTitle guideClose step keys start back marks colors.black colors.white colors.red colors.green colors.blue " +
    "colors.gray reviewTitle clean found honest save redo skip failed lost serverFailed closed rejected upgrade",
  came: "cutOff.title cutOff.body proxyRefused.title proxyRefused.body unusable.title unusable.body refused.title refused.body",
  failure:
    "network.title network.body upgrade.title upgrade.body rateLimited.title rateLimited.body expired.title expired.body rejected.title " +
    "rejected.body scan.title scan.body server.title server.body badAnswer.title badAnswer.body badCode.title badCode.body reported reference " +
    "retry back home rescan download",
  history:
    "open eyebrow title body refreshing unconfirmed unconfirmedTip unconfirmedExpiredTip refresh refreshed refreshSettled " +
    "refreshStillUnconfirmed refreshUnanswered refreshPartly refreshUnansweredWayOn namedByCode namedByCertificate unnamed settledLapsed refreshFailed refreshWayOn refreshDeniedWayOn empty emptyNewList emptySinceStart emptyCopiesHint fileGone clearCopies unreadable unreadableBody reload reloading triedAt inUse busy changing notReadYet readCut lease denied deniedWayOn deniedFile deniedFolder writeRefused notAList notAListFile notAListWayOn setAside settingAside keptAside copiesTitle copiesBody copiesFolder stillAList sent published waiting expired code expires expiredNote view publish copyLink copyCode " +
    "copied remove clear clearConfirm clearWaiting clearYes cancel clearFailed clearChanged removeAsk removeWaiting removePublished removeYes removeFailed " +
    "sellerTip",
  footer: "privacy version privacyLink termsLink",
};

const SITE_KEYS =
  "bands.excellent bands.good bands.fair bands.weak bands.poor grade.label grade.letters.A+ grade.letters.A grade.letters.B " +
  "grade.letters.C grade.letters.D grade.none grade.partial grade.outOf check.verdict.match check.verdict.changed " +
  "check.verdict.different_device check.verdict.uncertain check.changedCount check.verdictBody.match check.verdictBody.changed " +
  "check.verdictBody.different_device check.verdictBody.uncertain check.verdictBodyCalm check.advice.different_device " +
  "check.adviceTitle check.resultEyebrow check.kinds.device check.kinds.storage check.kinds.battery check.kinds.memory " +
  "check.kinds.display check.kinds.cpu check.kinds.gpu check.status.same check.status.replaced check.status.removed " +
  "check.status.added check.status.unknown check.deviceStatus.replaced check.certifiedDevice check.thisDevice check.model " +
  "check.biosSerial check.before check.after check.none check.healthTitle check.healthSubtitle check.healthNew check.healthDrop " +
  "check.healthReplaced specs.cpu specs.ram specs.gpu specs.display specs.os storage.flags.critical_warning " +
  "storage.flags.media_errors storage.flags.reallocated_sectors storage.flags.pending_sectors storage.flags.many_unsafe_shutdowns";

const FUNCTIONS = new Set([
  "cooling.remaining", "cooling.ofBase", "cooling.stats.powerIdle", "check.tested", "check.unknownParts", "done.expires",
  "screenTest.ready", "screenTest.step", "screenTest.marks", "screenTest.found", "history.sent", "history.expires", "history.clearWaiting",
  "history.triedAt", "history.refreshed", "history.refreshSettled", "history.refreshStillUnconfirmed", "history.refreshUnanswered", "history.refreshPartly", "history.refreshFailed",
  "history.clearCopies", "maybeSent.askedAt", "maybeSent.askedAgainAt",
  "footer.version",
]);
const LISTS: Record<string, number> = {
  steps: 3, "cooling.prep": 3, "check.steps": 3, "check.comparingSteps": 3, "payload.sent": 5, "payload.notSent": 3,
  "sending.steps": 3, "done.steps": 3, "screenTest.rules": 3, "cooling.tips": 3, "screenTest.keys": 6,
};

function leaves(value: unknown, prefix = ""): string[] {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return [prefix];
  return Object.entries(value).flatMap(([k, v]) => leaves(v, prefix ? `${prefix}.${k}` : k));
}

const at = (root: unknown, path: string) =>
  path.split(".").reduce<unknown>((node, key) => (node as Record<string, unknown>)[key], root);

describe("UiText", () => {
  const expected = Object.entries(UI_KEYS).flatMap(([group, keys]) => keys.split(" ").map((k) => (group ? `${group}.${k}` : k)));

  it("has exactly the keys the screens read, in 23 groups", () => {
    expect(Object.keys(UiText)).toHaveLength(23);
    expect(leaves(UiText).sort()).toEqual([...expected].sort());
  });

  it("holds functions, lists and texts where the screens expect them", () => {
    for (const key of expected) {
      const value = at(UiText, key);
      if (FUNCTIONS.has(key)) expect(typeof value, key).toBe("function");
      else if (key in LISTS) expect((value as unknown[]).length, key).toBe(LISTS[key]);
      else expect(typeof value === "string" && value.length > 0, key).toBe(true);
    }
    expect(UiText.cooling.tips.every((t) => t.title && t.body)).toBe(true);
    expect(UiText.screenTest.keys.map(([k]) => k)).toEqual(["click", "rightClick", "next", "previous", "backspace", "esc"]);
  });

  it("composes its function texts, isolating Latin runs", () => {
    expect(UiText.footer.version("0.3.4")).toBe(`نسخه‌ی ${LRI}0.3.4${PDI}`);
    expect(UiText.history.sent("۲۴ آبان ۱۴۰۲")).toBe("ارسال ۲۴ آبان ۱۴۰۲");
    expect(UiText.cooling.remaining("۱۲")).toBe("۱۲ ثانیه مانده");
    expect(UiText.check.tested("۱ فروردین ۱۴۰۴")).toBe("تست‌شده در ۱ فروردین ۱۴۰۴");
    expect(UiText.screenTest.ready(0)).toBe("تست صفحه انجام شد: پیکسل معیوبی ندیدید");
    expect(UiText.screenTest.ready(12)).toBe("تست صفحه انجام شد: ۱۲ نقطه علامت زدید");
    expect(UiText.screenTest.marks(0)).toBe("بدون علامت");
    expect(UiText.screenTest.marks(3)).toBe("۳ علامت");
    expect(UiText.screenTest.step(2, 6)).toBe("رنگ ۲ از ۶");
    expect(UiText.screenTest.found(101)).toBe("۱۰۱ نقطه علامت زدید.");
    // One waiting report is said in the singular; more are counted in Persian digits.
    expect(UiText.history.clearWaiting(1)).toMatch(/^یکی از این گزارش‌ها .*کد گواهی‌اش .* این کد از دست می‌رود\.$/);
    expect(UiText.history.clearWaiting(3)).toMatch(/^۳ گزارش از این فهرست .* این کدها از دست می‌روند\.$/);
    expect(UiText.history.triedAt("۱۲:۳۵:۰۲")).toBe("دوباره امتحان شد، ساعت ۱۲:۳۵:۰۲؛ باز هم خوانده نشد.");
  });

  it("says in Persian what the program's refusals of the history mean", () => {
    // The lock does not say whose it is: another copy is named only as what it may be.
    expect(UiText.history.inUse).toMatch(/^برنامه‌ی دیگری .* قفل کرده است \(شاید نسخه‌ی دیگری از زوروان که باز است\)؛ .* چند لحظه بعد دوباره امتحان کنید\.$/);
    expect(UiText.history.clearChanged).toContain("چیزی پاک نشد");
    // A file the program may not read: "in a moment" would never help; the way on is the person's.
    expect(UiText.history.denied).not.toContain("چند لحظه");
    expect(UiText.history.deniedWayOn).toContain("«خواندن دوباره»");
    // A file not judged yet is never promised to be set aside by the program on its own.
    expect(UiText.history.notReadYet).toContain("همان‌طور که هست نگه می‌دارد");
    expect(UiText.history.notReadYet).not.toContain("برنامه چند ثانیه بعد آن را کنار می‌گذارد");
    // Only the lock held by another copy is blamed on another copy of the program.
    for (const cause of ["busy", "changing", "notReadYet", "readCut", "lease"] as const) {
      expect(UiText.history[cause]).toMatch(/؛ چند لحظه بعد دوباره امتحان کنید\.$/);
      expect(UiText.history[cause]).not.toContain("زوروان");
    }
    // The done screen says the same causes, without a "try again" that has nothing to try there.
    for (const cause of ["inUse", "busy", "changing", "notReadYet", "readCut", "lease", "denied", "writeRefused"] as const) {
      expect(UiText.history[cause].startsWith(UiText.done.notKeptWhy[cause].slice(0, -1))).toBe(true);
      expect(UiText.done.notKeptWhy[cause]).not.toContain("امتحان");
    }
  });

  it("names, by their own titles, the battery tips that still hold without a battery", () => {
    for (const tip of [UiText.care.tips.heat.title, UiText.care.tips.charger.title]) expect(UiText.care.noBatteryTips).toContain(`«${tip}»`);
  });

  it("never sends the person to their connection for a screen test the server failed", () => {
    expect(UiText.screenTest.serverFailed).not.toMatch(/اینترنت|اتصال|فیلترشکن/);
    expect(UiText.screenTest.failed).toContain("اینترنت");
  });

  it("keeps the zero-width non-joiners of Persian spelling", () => {
    const all = JSON.stringify(UiText) + JSON.stringify(SiteText);
    for (const broken of ["سختافزار", "لپتاپ", "میشود", "نمیشود", "صفحهی", "نسخهی", "شمارهی", "تستها", "بیتأیید"]) {
      expect(all.includes(broken), broken).toBe(false);
    }
    expect(UiText.tagline).toBe("گواهی سلامت سخت‌افزار لپ‌تاپ");
    expect(UiText.parts.storage).toBe("SSD / هارد");
  });

  it("shows the server's texts for a failure kind without its own", () => {
    expect(failure_text("network").title).toBe("اتصال به سرور برقرار نشد");
    expect(failure_text("weird")).toBe(UiText.failure.server);
    expect(failure_text("retry")).toBe(UiText.failure.server);
    expect(failure_text("toString")).toBe(UiText.failure.server);
  });
});

describe("SiteText", () => {
  it("holds exactly the keys the interface reads", () => {
    expect(leaves(SiteText).sort()).toEqual(SITE_KEYS.split(" ").sort());
  });

  it("writes its numbers in Persian digits, the score rounded half up", () => {
    expect(SiteText.grade.outOf(84.5)).toBe("۸۵ از ۱۰۰");
    expect(SiteText.check.changedCount(2)).toBe("۲ قطعه با گواهی فرق دارد");
    expect(SiteText.check.healthDrop(7)).toBe("۷ واحد افت از زمان گواهی");
    expect(SiteText.check.healthReplaced("۹۲٪")).toBe("قطعه‌ی جدید · قطعه‌ی قبلی در گواهی ۹۲٪");
  });
});
