// The regions of the window, filled by frame.ts when the page starts; each
// region's view draws into its element.
export const frame = {
  root: null as HTMLElement | null,
  search: null as HTMLInputElement | null,
  inside: null as HTMLInputElement | null,
  modeSwitch: null as HTMLInputElement | null,
  commandBar: null as HTMLElement | null,
  sidebar: null as HTMLElement | null,
  panes: null as HTMLElement | null,
  preview: null as HTMLElement | null,
  cmdLine: null as HTMLElement | null,
  fkeys: null as HTMLElement | null,
  status: null as HTMLElement | null,
};
