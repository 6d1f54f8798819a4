// The element factory: el('div.row', { title: 'x', onclick: f }, child, …).
// A `class` key sets the class list, `html` the inner markup (only ever fixed
// markup of our own, never text from outside), `style` as text the style
// attribute; `on…` with a function adds a listener; a non-text value whose key
// is a property of the element is assigned (so `draggable: false` and
// `spellcheck: false` turn those off); true becomes an empty attribute; null
// and undefined values, false for anything else, and null, undefined and
// false children are skipped.

export type Child = Node | string | number | null | undefined | false;
export type Attrs = Record<string, unknown>;

export function el<K extends keyof HTMLElementTagNameMap>(
  spec: K | `${K}.${string}`,
  attrs?: Attrs | null,
  ...children: (Child | Child[])[]
): HTMLElementTagNameMap[K];
export function el(spec: string, attrs?: Attrs | null, ...children: (Child | Child[])[]): HTMLElement;
export function el(spec: string, attrs?: Attrs | null, ...children: (Child | Child[])[]): HTMLElement {
  const [tag, ...classes] = spec.split('.');
  const node = document.createElement(tag || 'div');
  if (classes.length > 0) node.className = classes.join(' ');
  for (const [key, value] of Object.entries(attrs ?? {})) {
    if (value === null || value === undefined) continue;
    // False means "off" for a yes-or-no property, and "leave out" for the rest
    // (a title given as `cond && 'text'` never reads "false").
    if (value === false && typeof (node as unknown as Record<string, unknown>)[key] !== 'boolean') continue;
    if (key === 'class') node.className = [node.className, String(value)].filter(Boolean).join(' ');
    else if (key === 'html') node.innerHTML = String(value);
    else if (key === 'style' && typeof value === 'string') node.setAttribute('style', value);
    else if (key.startsWith('on') && typeof value === 'function') {
      node.addEventListener(key.slice(2).toLowerCase(), value as EventListener);
    } else if (typeof value !== 'string' && key in node) (node as unknown as Record<string, unknown>)[key] = value;
    else node.setAttribute(key, value === true ? '' : String(value));
  }
  append(node, children);
  return node;
}

function append(node: HTMLElement, children: (Child | Child[])[]): void {
  for (const child of children) {
    if (Array.isArray(child)) append(node, child);
    else if (child === null || child === undefined || child === false) continue;
    else node.append(child instanceof Node ? child : String(child));
  }
}
