// The host's entry points into the page, placed by the host at document
// start in every page of the built-in origin, after the bridge and before
// any script of the page runs. The host runs this file as
//   (<this file>)(window, { name, receiver })
// and afterwards calls window[name][entry](argument) by the entry's name,
// its argument as text:
//   receiveToken(token)    hands the bridge its token (through the bridge's receiver)
//   askQuit()              true when the page lets the application quit
//   save()                 true when the page saved the open course
//   downloadEnded(detail)  the 'velmora-download' event; `detail` is JSON text
//   showHelp(topic)        the page shows a help topic ("start", "keys")
//   edit(command)          Edit > Undo or Redo ("undo", "redo"); true when the page acted
//   openFiles(list)        files opened with Velmora, for the page to import; `list` is JSON
//                          text of [{ path, name }] (or { name, error } for one it cannot
//                          read); true when the page took them
// `name` and `receiver` are drawn per run: no other document can define
// them ahead of this script, so the token goes into this bridge alone.
(function installHostEntries(window, config) {
  'use strict';
  const parse = JSON.parse;
  const dispatchEvent = EventTarget.prototype.dispatchEvent;
  const CustomEventCtor = CustomEvent;
  const receive = window[config.receiver];

  // The Builder page's side of quitting and saving (window.__velmoraPage).
  // A page without it holds no work of ours: quitting goes ahead, and
  // there is nothing to save.
  const askPage = async (member, otherwise, argument) => {
    const page = window.__velmoraPage;
    if (!page || typeof page[member] !== 'function') return otherwise;
    return (await page[member](argument)) === true;
  };

  Object.defineProperty(window, config.name, {
    value: Object.freeze({
      receiveToken: (token) => typeof receive === 'function' && receive(token) === true,
      askQuit: () => askPage('requestQuit', true),
      save: () => askPage('save', false),
      showHelp: (topic) => askPage('showHelp', false, String(topic)),
      edit: (command) => askPage('edit', false, String(command)),
      openFiles: (list) => askPage('openFiles', false, parse(list)),
      downloadEnded: (detail) => {
        dispatchEvent.call(window, new CustomEventCtor('velmora-download', { detail: parse(detail) }));
      },
    }),
    writable: false, enumerable: false, configurable: false,
  });
})
