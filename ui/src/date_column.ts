// The date column is as wide as the widest date and time the page writes,
// measured in the font the list draws with: a width fixed in pixels cuts
// the time off wherever the font at hand is wider than the one it was
// chosen for.
import { formatDate } from './lib/format';

// Late in the day, on the 28th of each month: two-digit day and hour.
const SAMPLES = Array.from({ length: 12 }, (_, month) => new Date(2026, month, 28, 22, 58).getTime());

/** Sets --date-w on the page: the widest sample date in the list's font, with the cell's padding. */
export function fitDateColumn(): void {
  const probe = document.createElement('span');
  probe.style.cssText = 'position:absolute;visibility:hidden;white-space:nowrap;left:-9999px;top:0';
  document.body.append(probe);
  let widest = 0;
  for (const ms of SAMPLES) {
    probe.textContent = formatDate(ms);
    widest = Math.max(widest, probe.getBoundingClientRect().width);
  }
  probe.remove();
  // The row cell's 6 px of padding, and a pixel against rounding.
  document.documentElement.style.setProperty('--date-w', `${Math.ceil(widest) + 7}px`);
  // Beside another pane the column keeps its 146 px: its smaller text
  // shrinks a little further where the font at hand is wider.
  const dual = widest > 0 ? Math.min(0.86, (146 - 7) / widest) : 0.86;
  document.documentElement.style.setProperty('--date-dual-size', `${dual.toFixed(3)}em`);
}
