// The program's script interface, put on the window by the host before the page runs.
// Its operations and events are listed in README.md; the host implements exactly those.

export type Unlisten = () => void;

export interface ZorvanHost {
  /** Runs one application command; rejects with the command's failure value unchanged. */
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  /** Runs one host window operation on the page's own window. */
  op(name: string, args?: Record<string, unknown>): Promise<unknown>;
  /** Subscribes to a window event; the result (or the promise of it) ends the subscription. */
  listen(event: string, callback: (payload: unknown) => void): Unlisten | Promise<Unlisten>;
}

declare global {
  interface Window {
    __ZORVAN__?: ZorvanHost;
  }
}

/** Host window operations the page calls through `op`. */
export const HostOp = {
  close: "window.close",
  minimize: "window.minimize",
  toggleMaximize: "window.toggle_maximize",
  isMaximized: "window.is_maximized",
  theme: "window.theme",
  setAlwaysOnTop: "window.set_always_on_top",
  setFullscreen: "window.set_fullscreen",
  startDragging: "window.start_dragging",
} as const;

/** Window events the page listens to. */
export const HostEvent = {
  resized: "resized",
  themeChanged: "theme-changed",
} as const;

export const OUTSIDE_HOST_MESSAGE = "Zorvan must run inside its app";

export function host(): ZorvanHost | undefined {
  return typeof window === "undefined" ? undefined : window.__ZORVAN__;
}

export function inside_host(): boolean {
  return host() !== undefined;
}
