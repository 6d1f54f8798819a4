// The words of the system in front of the user: every page text that names a
// facility of Windows comes from this table. Which column applies is read
// from the shape of a path (a drive letter or share means Windows), the same
// rule as samePath. Pure.
import { isWinPath } from '../lib/paths';

export type Platform = 'windows' | 'posix';

export interface Words {
  trash: string;
  deleteToTrash: string;
  replacedGoToTrash: string;
  showInFileManager: string;
  openInFileManager: string;
  reserved: string;
  welcome: string;
  textEditor: string;
}

const TABLE: Record<Platform, Words> = {
  windows: {
    trash: 'Recycle Bin',
    deleteToTrash: 'Delete to Recycle Bin',
    replacedGoToTrash: 'Replaced files go to the Recycle Bin, so you can undo.',
    showInFileManager: 'Show in Explorer',
    openInFileManager: 'Open in Explorer',
    reserved: 'Reserved by Windows',
    welcome: 'Welcome to Tessel for Windows',
    textEditor: 'Notepad',
  },
  posix: {
    trash: 'Trash',
    deleteToTrash: 'Delete to Trash',
    replacedGoToTrash: 'Replaced files go to the Trash, so you can undo.',
    showInFileManager: 'Show in file manager',
    openInFileManager: 'Open in file manager',
    reserved: 'Reserved on Windows',
    welcome: 'Welcome to Tessel for Linux',
    textEditor: 'Text editor',
  },
};

/** The platform a path belongs to, by its shape. */
export const platformOf = (path: string): Platform => (isWinPath(path) ? 'windows' : 'posix');

/** The word table of a platform, or of the platform of a path. */
export function wordsFor(which: Platform | { path: string }): Words {
  return TABLE[typeof which === 'string' ? which : platformOf(which.path)];
}

/** A message of the shared name rule in the words of the platform ("Reserved by Windows" on Windows). */
export function nameRuleMessage(message: string | null, platform: Platform): string | null {
  return message === TABLE.windows.reserved ? TABLE[platform].reserved : message;
}
