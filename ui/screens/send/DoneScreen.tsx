// The claim after a successful upload: the code and link with their expiry, the way to publish
// on the site, and once the site reports the certificate published, its link; or, once the site
// reports the claim expired, that it can no longer be published.
import type { ReactNode } from "react";
import type { ScreenTestState } from "../../app/shell_state";
import { CommandBridge } from "../../bridge/command_bridge";
import type { SubmitResult } from "../../bridge/types";
import { Button } from "../../kit/Button";
import { Icon } from "../../kit/Icon";
import { LtrText } from "../../kit/LtrText";
import { stagger_style } from "../../kit/stagger";
import { NumberedSteps } from "../../kit/NumberedSteps";
import { format_date_time } from "../../scoring/format";
import { UiText } from "../../texts";
import { Confetti } from "./Confetti";
import { ClaimCodeDigits, OpenFailedNote, ScreenTestStatusLine, use_copy, use_open_link } from "./done_parts";
import { ExpiredClaim } from "./ExpiredClaim";
import { GradeSeal } from "./GradeSeal";
import { KeptAsideNote } from "../history/KeptAsideNote";
import { NotKeptNote } from "./NotKeptNote";
import { use_publication } from "./publication";
import { GradeUnknownNote, RecordNotSettledNote } from "./settle_notes";

export interface DoneScreenProps {
  submitted: SubmitResult;
  /**
   * Back to the scan's result; null when this page holds no result to go back to (it was loaded
   * again during the send: the scan lived in the page that ended), and the way on is the start.
   */
  onBack: (() => void) | null;
  onHome: () => void;
  onNewCheck: () => void;
  screenTest: ScreenTestState | null;
  onScreenTest: () => void;
  onRetryScreenTest: () => void;
  /** Opens the site, where a version of the program that is still served is found. */
  onOpenSite: () => void;
}

export function CopyButton({ copied, label, copiedLabel, onClick }: { copied: boolean; label: string; copiedLabel: string; onClick: () => void }) {
  return (
    <Button variant="outline" onClick={onClick}>
      <Icon name={copied ? "check-linear" : "copy-linear"} className={copied ? "text-success" : ""} />
      <span aria-live="polite">{copied ? copiedLabel : label}</span>
    </Button>
  );
}

function Eyebrow({ children }: { children: ReactNode }) {
  return (
    <p className="flex animate-rise items-center gap-2 text-sm font-medium text-success" style={stagger_style(0)}>
      <Icon name="verified-check-linear" />
      {children}
    </p>
  );
}

/** «بازگشت به نتیجه» while there is a result to go back to; else the start screen. */
function BackButton({ onBack, onHome }: { onBack: (() => void) | null; onHome: () => void }) {
  return onBack ? (
    <Button variant="ghost" onClick={onBack}>
      <Icon name="arrow-right-linear" />
      {UiText.done.backToResult}
    </Button>
  ) : (
    <Button variant="ghost" onClick={onHome} data-testid="done-home">
      <Icon name="home-2-linear" />
      {UiText.home}
    </Button>
  );
}

export function DoneScreen({ submitted, onBack, onHome, onNewCheck, screenTest, onScreenTest, onRetryScreenTest, onOpenSite }: DoneScreenProps) {
  const poll = use_publication();
  const [copied, copy] = use_copy<"code" | "link">();
  const [openFailed, open] = use_open_link();
  const published = poll.state === "published" && poll.certificateUrl !== null;
  const expired = poll.state === "expired";
  const notKept = submitted.historyError || null;
  // The record found a file that was not a list in the list's place and set it aside.
  const keptAs = submitted.historyKeptAs || null;
  // Its record is in the list but could not be marked as confirmed (said on every face).
  const notSettled = submitted.recordNotSettled ? <RecordNotSettledNote reason={submitted.recordNotSettled} /> : null;
  const back = <BackButton onBack={onBack} onHome={onHome} />;
  const status = (
    <ScreenTestStatusLine state={screenTest} expired={expired} onStart={onScreenTest} onRetry={onRetryScreenTest} onOpenSite={onOpenSite} />
  );

  return (
    <div className="flex min-h-full items-start justify-center gap-[clamp(1.5rem,4vw,3.5rem)] px-12 py-8" data-testid="done" data-poll={poll.state}>
      {published && <Confetti />}
      <div className="flex min-w-0 max-w-[40rem] flex-1 flex-col gap-5">
        {/* Said once, first: below the steps and the code it stood under the fold. */}
        {keptAs && <KeptAsideNote text={UiText.done.keptAside} name={keptAs} />}
        {published ? (
          <>
            <div>
              <Eyebrow>{UiText.done.publishedEyebrow}</Eyebrow>
              <h1 className="mt-1 animate-rise text-[1.75rem] font-semibold tracking-tight" style={stagger_style(1)}>
                {UiText.done.publishedTitle}
              </h1>
              <p className="mt-1 animate-rise text-muted-foreground" style={stagger_style(2)}>
                {UiText.done.publishedBody}
              </p>
            </div>
            <div className="flex animate-rise items-center gap-3 rounded-2xl border bg-card px-4 py-3" style={stagger_style(3)}>
              <Icon name="link-linear" className="text-primary" />
              <LtrText className="selectable min-w-0 flex-1 truncate font-mono text-sm">
                <span data-testid="certificate-url">{poll.certificateUrl}</span>
              </LtrText>
              <CopyButton
                copied={copied === "link"}
                label={UiText.done.copyLink}
                copiedLabel={UiText.done.linkCopied}
                onClick={() => copy("link", poll.certificateUrl!)}
              />
            </div>
            {notKept && <NotKeptNote reason={notKept} advice={UiText.done.notKeptLink} />}
            {notSettled}
            {openFailed && <OpenFailedNote url={openFailed} />}
            <div className="flex animate-rise flex-wrap items-center gap-3" style={stagger_style(4)}>
              <Button variant="gold" size="lg" onClick={() => open(poll.certificateUrl!)}>
                <Icon name="square-share-line-linear" />
                {UiText.done.view}
              </Button>
              <Button variant="ghost" size="lg" onClick={() => void CommandBridge.close()}>
                <Icon name="power-linear" />
                {UiText.done.closeApp}
              </Button>
            </div>
            {status}
          </>
        ) : expired ? (
          <>
            <ExpiredClaim
              claimCode={submitted.claimCode}
              notKept={notKept && <NotKeptNote reason={notKept} advice={UiText.done.notKeptExpired} />}
              notSettled={notSettled}
              back={back}
              onNewCheck={onNewCheck}
            />
            {status}
          </>
        ) : (
          <>
            <div>
              <Eyebrow>{UiText.done.eyebrow}</Eyebrow>
              <h1 className="mt-1 animate-rise text-[1.75rem] font-semibold tracking-tight" style={stagger_style(1)}>
                {UiText.done.title}
              </h1>
            </div>
            <NumberedSteps steps={UiText.done.steps} stagger={2} />
            <div className="animate-rise" style={stagger_style(5)}>
              <div className="flex flex-wrap items-center gap-x-5 gap-y-3">
                <Button size="lg" onClick={() => open(submitted.claimUrl)}>
                  <Icon name="square-share-line-linear" />
                  {UiText.done.open}
                </Button>
                {poll.state === "unknown" ? (
                  <span className="flex max-w-[22rem] items-center gap-2 text-sm text-copper" data-testid="poll-note">
                    <Icon name="alarm-turn-off-linear" />
                    {UiText.done.unknown}
                  </span>
                ) : (
                  <span className="flex items-center gap-2 text-sm text-muted-foreground" data-testid="poll-note">
                    <span className="relative flex size-2.5">
                      <span className="absolute inset-0 animate-ping rounded-full bg-success/60" />
                      <span className="relative size-2.5 rounded-full bg-success" />
                    </span>
                    {UiText.done.waiting}
                  </span>
                )}
              </div>
              <p className="mt-2 text-xs text-muted-foreground">{UiText.done.openNote}</p>
            </div>
            <div className="animate-rise rounded-3xl border bg-card p-5" style={stagger_style(6)} data-testid="code-card">
              <p className="font-medium">{UiText.done.codeLabel}</p>
              <p className="mt-1 text-sm text-muted-foreground">
                {UiText.done.codeHelp} {UiText.done.expires(format_date_time(submitted.claimExpiresAt))}.
              </p>
              <div className="mt-4 flex flex-wrap items-center justify-between gap-4">
                <ClaimCodeDigits code={submitted.claimCode} />
                <CopyButton
                  copied={copied === "code"}
                  label={UiText.done.copy}
                  copiedLabel={UiText.done.copied}
                  onClick={() => copy("code", submitted.claimCode)}
                />
              </div>
              {notKept && (
                <div className="mt-4">
                  <NotKeptNote reason={notKept} advice={UiText.done.notKeptBody} />
                </div>
              )}
              {notSettled && <div className="mt-4">{notSettled}</div>}
            </div>
            {openFailed && <OpenFailedNote url={openFailed} />}
            {submitted.viaProxy && <p className="text-xs text-muted-foreground">{UiText.done.viaProxy}</p>}
            <div className="flex flex-wrap items-center gap-2">
              {back}
              <Button variant="ghost" onClick={onNewCheck}>
                <Icon name="restart-linear" />
                {UiText.done.newCheck}
              </Button>
            </div>
            {status}
          </>
        )}
      </div>
      <div className="sticky top-8 w-60 shrink-0" data-testid="done-seal">
        {submitted.gradeUnknown ? (
          <GradeUnknownNote face={published ? "published" : expired ? "expired" : "waiting"} />
        ) : (
          <GradeSeal letter={submitted.gradeLetter} score={submitted.gradeScore} publicId={poll.publicId} className="w-full" />
        )}
      </div>
    </div>
  );
}
