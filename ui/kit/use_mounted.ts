import { useEffect, useRef, type RefObject } from "react";

/**
 * True while the view is shown. Command answers arrive whenever they like; a view that has gone
 * away checks this and drops them.
 */
export function use_mounted(): RefObject<boolean> {
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  return mounted;
}
