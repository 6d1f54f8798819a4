// The persisted Settings: defaults, reading (with every check of a stored
// value in this one place), writing, and the rules of the values that have
// limits (zoom, recent folders). Pure apart from the storage handed in.
import type { Location } from '../lib/paths';
import { isLocation, type View } from './tabs';

export type { View };

export interface PaneSnapshot {
  tabs: Location[];
  active: number;
}

export interface Settings {
  advanced: boolean;
  dual: boolean;
  hidden: boolean;
  preview: boolean;
  view: View;
  favorites: string[];
  recent: string[];
  zoom: number;
  openMode: 'smart' | 'windows';
  savedFilters: string[];
  panes: PaneSnapshot[];
  activePane: number;
  seenWelcome: boolean;
  /** Copies and moves read each file back and compare it ("Verify copies"). */
  verifyCopies: boolean;
  /** "Run jobs on different drives at the same time". */
  differentDrives: boolean;
  [extra: string]: unknown;
}

export const SETTINGS_KEY = 'tesselpc.settings.v1';
export const RECENT_MAX = 12;
export const ZOOM_MIN = 0.8;
export const ZOOM_MAX = 1.6;

export function defaultSettings(): Settings {
  return {
    advanced: false,
    dual: false,
    hidden: false,
    preview: true,
    view: 'details',
    favorites: [],
    recent: [],
    zoom: 1,
    openMode: 'smart',
    savedFilters: [
      '*.jpg;*.jpeg;*.png;*.gif;*.webp;*.heic',
      '*.mp4;*.mkv;*.mov;*.avi',
      '*.mp3;*.flac;*.m4a;*.wav',
      '*.pdf;*.docx;*.xlsx;*.pptx;*.txt',
      '*.zip;*.7z;*.rar',
    ],
    panes: [],
    activePane: 0,
    seenWelcome: false,
    verifyCopies: false,
    differentDrives: true,
  };
}

const texts = (v: unknown): string[] | undefined =>
  Array.isArray(v) ? v.filter((x): x is string => typeof x === 'string') : undefined;

// The stored form of one pane: its tabs that are Locations, and its index.
function snapshot(v: unknown): PaneSnapshot {
  if (v === null || typeof v !== 'object') return { tabs: [], active: 0 };
  const s = v as { tabs?: unknown; active?: unknown };
  const tabs = Array.isArray(s.tabs) ? s.tabs.filter(isLocation) : [];
  return { tabs, active: typeof s.active === 'number' && Number.isFinite(s.active) ? s.active : 0 };
}

/**
 * A stored record made safe: each known field of the wrong type falls back to
 * its default, lists keep only their texts (the panes only their Locations),
 * the zoom is held within its limits. Unknown fields stay as they are.
 */
export function sanitizeSettings(stored: Record<string, unknown>): Settings {
  const s: Settings = { ...defaultSettings(), ...stored } as Settings;
  const base = defaultSettings();
  for (const key of ['advanced', 'dual', 'hidden', 'preview', 'seenWelcome', 'verifyCopies', 'differentDrives'] as const) {
    if (typeof s[key] !== 'boolean') s[key] = base[key];
  }
  if (s.view !== 'details' && s.view !== 'grid') s.view = base.view;
  if (s.openMode !== 'smart' && s.openMode !== 'windows') s.openMode = base.openMode;
  s.favorites = texts(s.favorites) ?? base.favorites;
  s.recent = texts(s.recent) ?? base.recent;
  s.savedFilters = texts(s.savedFilters) ?? base.savedFilters;
  s.zoom = typeof s.zoom === 'number' && Number.isFinite(s.zoom) ? clampZoom(s.zoom) : base.zoom;
  s.activePane = s.activePane === 1 ? 1 : 0;
  s.panes = Array.isArray(s.panes) ? s.panes.map(snapshot) : [];
  return s;
}

/**
 * The stored record laid over the defaults field by field (a stored field
 * replaces the default whole; unknown stored fields stay), checked by
 * sanitizeSettings; the defaults when nothing usable is stored. Never throws.
 */
export function readSettings(storage: Pick<KeyStore, 'getItem'> | null = safeStorage()): Settings {
  try {
    const text = storage?.getItem(SETTINGS_KEY);
    if (text == null) return defaultSettings();
    const stored: unknown = JSON.parse(text);
    if (stored === null || typeof stored !== 'object' || Array.isArray(stored)) return defaultSettings();
    return sanitizeSettings(stored as Record<string, unknown>);
  } catch {
    return defaultSettings();
  }
}

/** Stores the record; a storage failure (full, refused) is ignored. */
export function writeSettings(record: Settings, storage: Pick<KeyStore, 'setItem'> | null = safeStorage()): void {
  try {
    storage?.setItem(SETTINGS_KEY, JSON.stringify(record));
  } catch {
    // The in-memory record stays the truth.
  }
}

/** The part of the browser's storage the settings use. */
export interface KeyStore {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

function safeStorage(): KeyStore | null {
  try {
    return (globalThis as { localStorage?: KeyStore }).localStorage ?? null;
  } catch {
    return null;
  }
}

const round2 = (v: number): number => Math.round(v * 100) / 100;
const clampZoom = (z: number): number => Math.max(ZOOM_MIN, Math.min(ZOOM_MAX, z));

/** One zoom step from z: +1 larger, -1 smaller, 0 back to 1; between 0.8 and 1.6. */
export function zoomAfter(z: number, direction: 1 | -1 | 0): number {
  if (direction === 0) return 1;
  return clampZoom(round2(z + direction * 0.1));
}

/** The recent folders with `path` first, each once, at most RECENT_MAX. */
export function withRecent(recent: readonly string[], path: string, same: (a: string, b: string) => boolean): string[] {
  return [path, ...recent.filter((p) => !same(p, path))].slice(0, RECENT_MAX);
}

/** The favorites with `path` added, or taken out when it is one already. */
export function toggledFavorites(list: readonly string[], path: string, same: (a: string, b: string) => boolean): { list: string[]; added: boolean } {
  if (list.some((f) => same(f, path))) return { list: list.filter((f) => !same(f, path)), added: false };
  return { list: [...list, path], added: true };
}
