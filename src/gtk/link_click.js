// Sends ordinary clicks on links with target "_blank" (or with Ctrl or
// Shift held) to the addresses the URL opener takes to the host's opener.
// The host runs this file as (<this file>)(window, { schemes }) after the
// bridge, at document start.
(function installLinkClicks(window, config) {
  'use strict';
  const bridge = window.__HOST_BRIDGE__;
  if (!bridge) return;
  const URLCtor = URL;
  const schemes = config.schemes.map((scheme) => scheme + ':');
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const anchor = event.composedPath().find((node) => node instanceof HTMLAnchorElement);
    if (!anchor || !anchor.hasAttribute('href')) return;
    if (anchor.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    let address;
    try {
      address = new URLCtor(anchor.getAttribute('href'), document.baseURI);
    } catch (e) {
      return;
    }
    if (!schemes.includes(address.protocol)) return;
    event.preventDefault();
    bridge.invoke('opener', 'openUrl', { url: address.href })
      .catch((e) => console.error('opening ' + address.href + ' failed:', e));
  }, false);
})
