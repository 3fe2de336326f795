// Decorative motion rests while the window is in the background: nobody watches it, and every
// frame it draws costs processor time on a laptop whose battery the program is there to judge.
// Loops that run endlessly are progress (a spinner while its work runs) and are left alone;
// every finite animation jumps to its last frame, the same still picture it would come to anyway.

function rest(doc: Document) {
  for (const animation of doc.getAnimations()) {
    if (animation.playState !== "running") continue;
    if (animation.effect?.getComputedTiming().iterations === Infinity) continue;
    animation.finish();
  }
}

export function install_motion_rest(win: Window) {
  const doc = win.document;
  win.addEventListener("blur", () => rest(doc));
  // A screen that changes while the window is in the background starts its motion at rest.
  doc.addEventListener("animationstart", () => {
    if (!doc.hasFocus()) rest(doc);
  });
}
