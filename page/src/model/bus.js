// A small event bus: the open course announces its changes, views listen and bring
// themselves up to date.
export function createBus() {
  const listeners = new Map();
  return {
    // Returns the function that ends the subscription.
    on(type, fn) {
      if (!listeners.has(type)) listeners.set(type, new Set());
      listeners.get(type).add(fn);
      return () => listeners.get(type)?.delete(fn);
    },
    // A failing listener is reported and does not keep the others from running.
    emit(type, detail) {
      for (const fn of [...(listeners.get(type) || [])]) {
        try {
          fn(detail);
        } catch (err) {
          console.error(`A listener of "${type}" failed:`, err);
        }
      }
    },
  };
}

export const bus = createBus();
