import { describe, expect, it } from 'vitest';
import { driveLabel, driveName, driveRow, memberRows, parseListingTime } from './rows';

describe('drive rows', () => {
  it.each([
    [{ label: 'Local Disk', path: 'C:\\' }, 'Local Disk (C:)'],
    [{ label: 'Backup', path: '/mnt/backup' }, 'Backup (/mnt/backup)'],
    [{ label: 'Local Disk', path: '/' }, 'Local Disk (/)'],
  ])('%j → %j', (d, want) => expect(driveName(d)).toBe(want));

  it.each([
    [{ label: 'Local Disk', path: 'C:\\' }, 'Local Disk (C:)'],
    [{ label: 'backup', path: '/mnt/backup' }, 'backup'],
  ])('in the sidebar %j → %j', (d, want) => expect(driveLabel(d)).toBe(want));

  it('uses the used bytes as size and no dates', () => {
    const r = driveRow({ path: '/', label: 'L', kind: 'fixed', total: 100, free: 30 });
    expect([r.size, r.modified, r.is_dir, r.drive]).toEqual([70, 0, true, { total: 100, free: 30, kind: 'fixed' }]);
  });
});

describe('archive members', () => {
  const items = [
    { path: 'docs', is_dir: true, size: 0, modified: '' },
    { path: 'docs/a.TXT', is_dir: false, size: 3, modified: 'Jan 15 2023' },
    { path: 'docs/img', is_dir: true, size: 0, modified: '' },
    { path: 'docs/img/p.png', is_dir: false, size: 9, modified: 'Feb 2 10:30' },
    { path: '.hidden', is_dir: false, size: 1, modified: 'bogus' },
  ];
  it('lists the direct children in listing order', () => {
    expect(memberRows('/a.zip', items, '').map((r) => r.name)).toEqual(['docs', '.hidden']);
    expect(memberRows('/a.zip', items, 'docs').map((r) => r.path)).toEqual(['docs/a.TXT', 'docs/img']);
    const [a] = memberRows('/a.zip', items, 'docs');
    expect([a.ext, a.readonly, a.inArchive, a.modified]).toEqual(['txt', true, '/a.zip', new Date(2023, 0, 15).getTime()]);
    expect(memberRows('/a.zip', items, '')[1]).toMatchObject({ ext: '', modified: 0 });
  });

  it('reads listing times', () => {
    const now = new Date(2025, 5, 1, 12, 0);
    expect(parseListingTime('Feb 2 10:30', now)).toBe(new Date(2025, 1, 2, 10, 30).getTime());
    expect(parseListingTime('Dec 24 08:00', now)).toBe(new Date(2024, 11, 24, 8, 0).getTime());
    expect(parseListingTime('', now)).toBe(0);
    expect(parseListingTime('Foo 2 10:30', now)).toBe(0);
  });
});
