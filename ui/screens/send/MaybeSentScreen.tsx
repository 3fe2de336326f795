// A send whose upload went out whole but got no answer: the server may hold the report. Its claim
// code and link are shown to keep (the record in the list is marked as not confirmed), and the
// ways on make no second report unasked: check again asks the server about this session; send
// again only after saying that it may make a second report.
import { useState } from "react";
import type { SubmitResult } from "../../bridge/types";
import { Button } from "../../kit/Button";
import { Icon } from "../../kit/Icon";
import { LtrText } from "../../kit/LtrText";
import { UiText } from "../../texts";
import { CopyButton } from "./DoneScreen";
import { ClaimCodeDigits, use_copy } from "./done_parts";
import { NotKeptNote } from "./NotKeptNote";

export interface MaybeSentScreenProps {
  submitted: SubmitResult;
  /** Asks the server again; "sent" when it holds the report (the done screen then follows). */
  onCheck: (sessionId: string) => Promise<"sent" | "unknown" | "failed">;
  onSendAgain: () => void;
  onHome: () => void;
}

type Check = "idle" | "checking" | "unknown" | "failed";

export function MaybeSentScreen({ submitted, onCheck, onSendAgain, onHome }: MaybeSentScreenProps) {
  const [copied, copy] = use_copy<"code" | "link">();
  const [check, setCheck] = useState<Check>("idle");
  const [confirming, setConfirming] = useState(false);
  const T = UiText.maybeSent;
  const sessionId = submitted.sessionId ?? "";

  const ask = () => {
    setCheck("checking");
    onCheck(sessionId).then((outcome) => {
      if (outcome !== "sent") setCheck(outcome);
    });
  };

  return (
    <div className="mx-auto flex w-full max-w-2xl flex-col gap-4 p-6" data-testid="maybe-sent">
      <p className="flex items-center gap-2 text-sm font-medium text-copper">
        <Icon name="danger-triangle-linear" />
        {T.eyebrow}
      </p>
      <h1 className="text-2xl font-bold">{T.title}</h1>
      <p className="text-sm text-muted-foreground">{T.body}</p>

      <div className="rounded-3xl border bg-card p-5" data-testid="code-card">
        <p className="font-medium">{T.codeLabel}</p>
        <div className="mt-3 flex flex-wrap items-center justify-between gap-4">
          <ClaimCodeDigits code={submitted.claimCode} />
          <CopyButton copied={copied === "code"} label={UiText.done.copy} copiedLabel={UiText.done.copied} onClick={() => copy("code", submitted.claimCode)} />
        </div>
        <p className="mt-4 font-medium">{T.linkLabel}</p>
        <div className="mt-2 flex flex-wrap items-center justify-between gap-4">
          <LtrText className="selectable min-w-0 flex-1 truncate font-mono text-xs">
            {submitted.claimUrl}
          </LtrText>
          <CopyButton copied={copied === "link"} label={UiText.done.copyLink} copiedLabel={UiText.done.linkCopied} onClick={() => copy("link", submitted.claimUrl)} />
        </div>
        {submitted.historyError && (
          <div className="mt-4">
            <NotKeptNote reason={submitted.historyError} advice={T.notKeptBody} />
          </div>
        )}
      </div>

      {check !== "idle" && (
        <p role="status" className="text-sm" data-testid="maybe-sent-check">
          {check === "checking" ? T.checking : check === "unknown" ? T.stillUnknown : T.checkFailed}
        </p>
      )}

      {confirming ? (
        <div role="alertdialog" aria-label={T.sendAgain} className="rounded-2xl border border-copper/35 bg-copper/8 p-4" data-testid="send-again-confirm">
          <p className="text-sm">{T.sendAgainWarning}</p>
          <div className="mt-3 flex flex-wrap gap-2">
            <Button variant="outline" onClick={onSendAgain} data-testid="send-again-yes">
              {T.sendAgainConfirm}
            </Button>
            <Button autoFocus onClick={() => setConfirming(false)}>
              {T.cancel}
            </Button>
          </div>
        </div>
      ) : (
        <div className="flex flex-wrap items-center gap-2">
          <Button onClick={ask} disabled={check === "checking"} data-testid="check-again">
            <Icon name="refresh-linear" />
            {T.checkAgain}
          </Button>
          <Button variant="outline" onClick={() => setConfirming(true)} data-testid="send-again">
            {T.sendAgain}
          </Button>
          <Button variant="ghost" onClick={onHome}>
            {UiText.home}
          </Button>
        </div>
      )}
    </div>
  );
}
