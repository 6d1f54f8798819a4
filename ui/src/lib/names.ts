// The page's check of a typed file or folder name, run before a name is sent
// to the backend (which checks again). Pure: no DOM, no state.

const FORBIDDEN = '\\/:*?"<>|';
const FORBIDDEN_MESSAGE = `Can't use ${FORBIDDEN.split('').join(' ')}`;
const RESERVED = /^(con|prn|aux|nul|com\d|lpt\d)(\..*)?$/is;

/** The reason a name is refused, or null when it is acceptable. */
export function validateName(text: string): string | null {
  const trimmed = text.trim();
  if (trimmed === '') return 'Empty name';
  for (const ch of text) {
    if (FORBIDDEN.includes(ch) || ch.charCodeAt(0) < 32) return FORBIDDEN_MESSAGE;
  }
  if (text.endsWith('.') || text.endsWith(' ')) return "Can't end with a dot or space";
  if (RESERVED.test(trimmed)) return 'Reserved by Windows';
  return null;
}
