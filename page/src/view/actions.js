// Events reach the page's operations through delegation: an element names its operation
// in `data-action` (clicks), `data-change` (change events) or `data-input` (input
// events), with an optional argument in `data-arg`; one listener per container finds the
// nearest such element and calls the operation registered under that name.

// Listens on `container` for `type` and calls handlers[name](el, event) for the nearest
// element inside it that carries `attr` = name.
export function delegate(container, type, handlers, attr = 'data-action') {
  container.addEventListener(type, (e) => {
    const el = e.target && e.target.closest ? e.target.closest(`[${attr}]`) : null;
    if (!el || !container.contains(el)) return;
    const name = el.getAttribute(attr);
    if (Object.hasOwn(handlers, name)) handlers[name](el, e);
  });
}

// Operations of the page's fixed markup, by name.
const pageActions = Object.create(null);

export function registerActions(actions) {
  Object.assign(pageActions, actions);
}

// One listener per event type on the document serves the fixed markup. Each operation
// gets (arg, event, element): `arg` is the text of data-arg, or the element's value for
// change and input events.
export function installPageActions(root = document) {
  for (const [type, attr] of [['click', 'data-action'], ['change', 'data-change'], ['input', 'data-input']]) {
    root.addEventListener(type, (e) => {
      const el = e.target && e.target.closest ? e.target.closest(`[${attr}]`) : null;
      const fn = el && pageActions[el.getAttribute(attr)];
      if (!fn) return;
      const arg = el.hasAttribute('data-arg') ? el.getAttribute('data-arg') : type === 'click' ? undefined : el.value;
      fn(arg, e, el);
    });
  }
}
