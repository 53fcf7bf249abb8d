// The WebKit transport of the bridge. Runs at the start of every document in
// the shell's own script world, which page scripts cannot reach: only this
// script sees the message handler. It forwards each request with what this
// world (not the page) knows about the document: its address, whether it is
// the top-level document, and a random identity for event delivery.
(function () {
  'use strict';
  var REQUEST = '__shell:request';
  var REPLY = '__shell:reply';
  var EVENT = '__shell:event';

  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers.shell;
  if (!channel) return;

  var bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  var documentId = '';
  for (var i = 0; i < bytes.length; i++) documentId += (bytes[i] + 256).toString(16).slice(1);
  var top = window.top === window;

  window.addEventListener(REQUEST, function (event) {
    if (typeof event.detail !== 'string') return;
    var envelope = JSON.stringify({ url: location.href, top: top, doc: documentId, request: event.detail });
    channel.postMessage(envelope).then(function (reply) {
      if (typeof reply === 'string') window.dispatchEvent(new CustomEvent(REPLY, { detail: reply }));
    });
  });

  // Called by the shell through this world: hands an event to the page if it
  // is addressed to this very document.
  window.__shellDeliver = function (target, message) {
    if (target === documentId) window.dispatchEvent(new CustomEvent(EVENT, { detail: message }));
  };
})();
