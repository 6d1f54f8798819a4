import { describe, expect, it } from 'vitest';
import { mountOf, sameVolume } from './volumes';

const MOUNTS = ['/', '/home', '/media/usb', '/media/usb/inner', '/mnt/share/'];

describe('mountOf', () => {
  it.each([
    ['/etc/hosts', '/'],
    ['/', '/'],
    ['/home', '/home'],
    ['/home/', '/home'],
    ['/home/ann/a.txt', '/home'],
    ['/homework/x', '/'],
    ['/media/usb2/x', '/'],
    ['/media/usb/x', '/media/usb'],
    ['/media/usb/inner/deep/x', '/media/usb/inner'],
    ['/mnt/share/doc', '/mnt/share'],
    ['/home/\udcff/x', '/home'],
    ['relative/x', null],
    ['', null],
  ])('%j → %j', (path, want) => {
    expect(mountOf(path, MOUNTS)).toBe(want);
  });

  it('finds nothing without mount points', () => {
    expect(mountOf('/home/ann', [])).toBeNull();
    expect(mountOf('/home/ann', ['/home'])).toBe('/home');
    expect(mountOf('/srv/x', ['/home'])).toBeNull();
  });
});

describe('sameVolume', () => {
  it.each([
    // forward-slash paths, by mount point
    ['/home/ann/a.txt', '/home/bob', true],
    ['/home/ann/a.txt', '/tmp', false],
    ['/etc/x', '/var/y', true],
    ['/media/usb/a', '/media/usb/b/c', true],
    ['/media/usb/a', '/media/usb/inner/b', false],
    ['/media/usb2/a', '/var', true],
    ['/home', '/home/x', true],
    // Windows paths, by drive or share, any case
    ['C:\\Data\\a.txt', 'c:\\Other', true],
    ['C:\\Data', 'D:\\Data', false],
    ['\\\\srv\\share\\a', '\\\\SRV\\Share\\b\\c', true],
    ['\\\\srv\\share\\a', '\\\\srv\\other\\a', false],
    ['\\\\srv\\share\\a', 'C:\\a', false],
    // one of each kind
    ['C:\\a', '/home/a', false],
    ['/home/a', 'C:\\a', false],
  ])('%j and %j → %j', (a, b, want) => {
    expect(sameVolume(a, b, MOUNTS)).toBe(want);
    expect(sameVolume(b, a, MOUNTS)).toBe(want);
  });

  it('puts a path no known mount point holds on no shared volume', () => {
    expect(sameVolume('/home/a', '/home/b', [])).toBe(false);
    expect(sameVolume('/srv/a', '/srv/b', ['/home'])).toBe(false);
    expect(sameVolume('/srv/a', '/home/b', ['/home'])).toBe(false);
    expect(sameVolume('rel/a', 'rel/b', MOUNTS)).toBe(false);
    // Windows paths need no mount points
    expect(sameVolume('C:\\a', 'C:\\b', [])).toBe(true);
  });
});
