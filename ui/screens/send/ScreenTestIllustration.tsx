// A laptop seen from the front whose screen runs through the six test colours, with one pixel
// ringed in gold: the picture of the screen-test offers.
export function ScreenTestIllustration({ className }: { className?: string }) {
  return (
    <div dir="ltr" aria-hidden="true" className={["flex flex-col items-center", className ?? ""].join(" ")}>
      <div className="relative w-full rounded-[10%/16%] bg-[#16191a] p-[4%] pt-[5%] shadow-[0_8px_24px_-10px_rgb(0_0_0/0.5)] ring-1 ring-black/40">
        <span className="absolute left-1/2 top-[1.8%] size-[1.6%] min-h-[3px] min-w-[3px] -translate-x-1/2 rounded-full bg-white/25" />
        <div className="relative aspect-video w-full animate-screen-cycle overflow-hidden rounded-[3%]">
          <span className="absolute inset-0 bg-[linear-gradient(135deg,rgb(255_255_255/0.18),transparent_45%)]" />
          <span className="absolute left-[64%] top-[38%] size-[3%] min-h-[3px] min-w-[3px] -translate-1/2 animate-pixel-cycle rounded-[1px]" />
          <span className="absolute left-[64%] top-[38%] size-[16%] -translate-1/2 rounded-full border border-gold" />
          <span className="absolute left-[64%] top-[38%] size-[16%] -translate-1/2 animate-ring-out rounded-full border border-gold" />
        </div>
      </div>
      <div className="relative h-[0.45rem] w-[112%] rounded-b-[40%] bg-[linear-gradient(to_bottom,#d9dcd9,#aeb2ae)]">
        <span className="absolute left-1/2 top-0 h-1/2 w-[14%] -translate-x-1/2 rounded-b-md bg-[#8d918d]" />
      </div>
    </div>
  );
}
