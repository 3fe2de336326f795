// The round seal with a grade letter and score: a preview on the summary, bound to the
// certificate's public id (ring text and guilloche) once the certificate is published.
import { useId } from "react";
import { format_public_id } from "../../scoring/format";
import { SiteText } from "../../texts";
import { SEAL_CENTRE, grade_colour, grade_ink, is_grade_letter, lit_ticks, seal_point, seal_rosettes } from "./seal_geometry";

export interface GradeSealProps {
  letter: string | null;
  score: number | null;
  publicId?: string | null;
  className?: string;
}

const RING_LENGTH = 2 * Math.PI * 88 - 6;

export function seal_ring_text(publicId: string | null): string {
  return publicId
    ? `ZORVAN · VERIFIED HARDWARE HEALTH · ${format_public_id(publicId)} · `
    : "ZORVAN · HARDWARE HEALTH · PREVIEW · NOT YET PUBLISHED · ";
}

export function seal_label(letter: string | null, score: number | null): string {
  if (is_grade_letter(letter) && score !== null) {
    return `${SiteText.grade.label}: ${SiteText.grade.letters[letter]}، ${SiteText.grade.outOf(score)}`;
  }
  return `${SiteText.grade.label}: ${SiteText.grade.none}`;
}

export function GradeSeal({ letter, score, publicId = null, className }: GradeSealProps) {
  const uid = useId().replace(/[^A-Za-z0-9_-]/g, "");
  const ids = { ring: `seal-ring-${uid}`, face: `seal-face-${uid}`, l1: `seal-l1-${uid}`, l2: `seal-l2-${uid}` };
  const [layer1, layer2] = seal_rosettes(publicId ?? "", 98, 117);
  const colour = grade_colour(letter);
  const lit = lit_ticks(score);
  const c = SEAL_CENTRE;

  return (
    // The face is white in both themes, so the seal takes the light theme's colours: the dark
    // theme's lighter inks would not read on it.
    <svg
      viewBox="0 0 240 240"
      direction="ltr"
      data-theme="light"
      role="img"
      aria-label={seal_label(letter, score)}
      data-testid="grade-seal"
      data-public-id={publicId ?? ""}
      className={["animate-seal", className ?? ""].join(" ")}
    >
      <defs>
        <path id={ids.ring} d={`M${c} 32A88 88 0 1 1 ${c - 0.01} 32`} />
        <radialGradient id={ids.face} cx="50%" cy="38%" r="65%">
          <stop offset="0%" stopColor="#fff" />
          <stop offset="100%" stopColor="oklch(0.975 0.006 100)" />
        </radialGradient>
      </defs>
      <g transform={`translate(${c} ${c})`} fill="none" strokeWidth="0.45">
        <g stroke="var(--gold)" strokeOpacity="0.55">
          <path id={ids.l1} d={layer1.d} transform={`rotate(${layer1.first})`} />
          {layer1.copies.map((a) => (
            <use key={a} href={`#${ids.l1}`} transform={`rotate(${a})`} />
          ))}
        </g>
        <g stroke="var(--primary)" strokeOpacity="0.3">
          <path id={ids.l2} d={layer2.d} transform={`rotate(${layer2.first})`} />
          {layer2.copies.map((a) => (
            <use key={a} href={`#${ids.l2}`} transform={`rotate(${a})`} />
          ))}
        </g>
      </g>
      <circle cx={c} cy={c} r="118.5" fill="none" stroke="var(--gold)" strokeOpacity="0.5" strokeWidth="0.75" />
      <circle cx={c} cy={c} r="97" fill={`url(#${ids.face})`} stroke="var(--gold)" strokeOpacity="0.6" strokeWidth="0.75" />
      <text fill="var(--gold-ink)" fontSize="5.6" fontWeight="500" letterSpacing="1.4" style={{ fontFamily: "var(--font-brand)" }}>
        <textPath href={`#${ids.ring}`} textLength={RING_LENGTH} lengthAdjust="spacing" data-testid="seal-ring-text">
          {seal_ring_text(publicId)}
        </textPath>
      </text>
      <g strokeLinecap="round">
        {Array.from({ length: 60 }, (_, k) => {
          const from = seal_point(k, 68);
          const to = seal_point(k, 76);
          const on = k < lit;
          return (
            <line
              key={k}
              x1={from.x}
              y1={from.y}
              x2={to.x}
              y2={to.y}
              stroke={on ? colour : "var(--border)"}
              strokeWidth={on ? 1.5 : 1}
              strokeOpacity={on ? 1 : 0.7}
              data-lit={on ? "" : undefined}
            />
          );
        })}
      </g>
      <text
        x={c}
        y="132"
        textAnchor="middle"
        fontSize={letter === "A+" ? 54 : 60}
        fontWeight="400"
        letterSpacing="-1.5"
        fill={is_grade_letter(letter) ? grade_ink(letter) : "var(--foreground)"}
        style={{ fontFamily: "var(--font-brand)" }}
      >
        {letter ?? "?"}
      </text>
      <text x={c} y="153" textAnchor="middle" direction="rtl" fontSize="10.5" fontWeight="600" fill="var(--foreground)" fillOpacity="0.8">
        {score !== null ? SiteText.grade.outOf(score) : SiteText.grade.none}
      </text>
    </svg>
  );
}
