// The elements of each pane, kept apart from the pane's state: the pane
// view builds them, the list view draws into them.
import type { Pane } from './state';

export interface PaneView {
  el: HTMLElement;
  tabsEl: HTMLElement;
  pathEl: HTMLElement;
  headEl: HTMLElement;
  listEl: HTMLElement;
  spacer: HTMLElement;
  infoEl: HTMLElement;
  filterEl: HTMLInputElement;
  emptyEl: HTMLElement | null;
  emptyKey: string;
  frame: number;
}

export const views: PaneView[] = [];

export const viewOf = (pane: Pane): PaneView => views[pane.index];
