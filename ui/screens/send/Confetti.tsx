// Seventy pieces that fall once over the whole window when the certificate is published. They are
// nothing but motion, so under reduced motion they are not shown at all (standing still they
// would litter the top of the window).
import { useState, type CSSProperties } from "react";

const COLOURS = ["var(--primary)", "var(--gold)", "var(--success)", "var(--sand)", "var(--copper)"];

function pieces(width: number) {
  return Array.from({ length: 70 }, (_, n) => {
    const size = 5 + Math.random() * 6;
    const round = Math.random() > 0.6;
    return {
      left: `${Math.random() * 100}%`,
      width: size,
      height: round ? size : size * 1.8,
      borderRadius: round ? "9999px" : "2px",
      background: COLOURS[n % COLOURS.length],
      animation: `confetti-fall ${2.4 + Math.random() * 1.8}s cubic-bezier(0.25, 0.6, 0.35, 1) ${Math.random() * 0.8}s both`,
      "--dx": `${(Math.random() - 0.5) * 0.3 * width}px`,
      "--rot": `${(Math.random() - 0.5) * 1440}deg`,
    } as CSSProperties;
  });
}

export function Confetti() {
  // Drawn once: the pieces keep their places for as long as the view stays.
  const [shapes] = useState(() => pieces(window.innerWidth));
  return (
    <div aria-hidden="true" className="pointer-events-none fixed inset-0 z-30 overflow-hidden motion-reduce:hidden" data-testid="confetti">
      {shapes.map((style, n) => (
        <span key={n} className="absolute top-0" style={style} />
      ))}
    </div>
  );
}
