import { describe, expect, it } from 'vitest';
import { nameRuleMessage, platformOf, wordsFor } from './words';

describe('platform words', () => {
  it.each([
    ['C:\\Users', 'windows', 'Recycle Bin', 'Welcome to Tessel for Windows'],
    ['\\\\server\\share', 'windows', 'Recycle Bin', 'Welcome to Tessel for Windows'],
    ['/home/ann', 'posix', 'Trash', 'Welcome to Tessel for Linux'],
    ['relative/c:', 'posix', 'Trash', 'Welcome to Tessel for Linux'],
  ])('%s reads as %s', (path, platform, trash, welcome) => {
    expect(platformOf(path)).toBe(platform);
    expect(wordsFor({ path }).trash).toBe(trash);
    expect(wordsFor({ path }).welcome).toBe(welcome);
  });

  it('gives the POSIX words of the table', () => {
    const w = wordsFor('posix');
    expect([w.deleteToTrash, w.showInFileManager, w.openInFileManager, w.textEditor]).toEqual([
      'Delete to Trash', 'Show in file manager', 'Open in file manager', 'Text editor',
    ]);
  });

  it('rewords only the reserved-name message', () => {
    expect(nameRuleMessage('Reserved by Windows', 'posix')).toBe('Reserved on Windows');
    expect(nameRuleMessage('Reserved by Windows', 'windows')).toBe('Reserved by Windows');
    expect(nameRuleMessage("Windows names can't end with a dot or space.", 'posix')).toBe("Windows names can't end with a dot or space.");
    expect(nameRuleMessage(null, 'posix')).toBeNull();
  });
});
