// The WebView2 transport of the bridge. WebView2 has no script world of the
// shell's own, so this runs in the page's world next to invoke.js: it only
// carries texts. Who sent a request is never taken from here: the shell asks
// the engine for the sending document's address. Only top-level documents
// reach the shell's message channel.
(function () {
  'use strict';
  var REQUEST = '__shell:request';
  var REPLY = '__shell:reply';
  var EVENT = '__shell:event';

  var webview = window.chrome && window.chrome.webview;
  if (!webview || window.top !== window) return;
  var post = webview.postMessage.bind(webview);
  var listen = webview.addEventListener.bind(webview);
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var CustomEventCtor = CustomEvent;
  var dispatch = EventTarget.prototype.dispatchEvent;

  // Replies and events are posted to whatever document the web view shows;
  // this identity lets a document take only what was meant for it.
  var bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  var documentId = '';
  for (var i = 0; i < bytes.length; i++) documentId += (bytes[i] + 256).toString(16).slice(1);

  window.addEventListener(REQUEST, function (event) {
    if (typeof event.detail !== 'string') return;
    post(stringify({ doc: documentId, request: event.detail }));
  });

  listen('message', function (event) {
    if (typeof event.data !== 'string') return;
    var message;
    try {
      message = parse(event.data);
    } catch (e) {
      return;
    }
    if (!message || message.doc !== documentId) return;
    if (typeof message.reply === 'string') {
      dispatch.call(window, new CustomEventCtor(REPLY, { detail: message.reply }));
    } else if (typeof message.event === 'string') {
      dispatch.call(window, new CustomEventCtor(EVENT, { detail: message.event }));
    }
  });
})();
