// The WebView2 transport of the bridge. WebView2 has no script world of the
// shell's own, so this runs in the page's world next to invoke.js: it
// carries texts in the envelope every transport uses. What it says of the
// document only ever narrows what the shell grants: the shell judges the
// sender by the address the engine reports for the message and for the web
// view, which a page cannot change. Only top-level documents reach the
// shell's message channel.
var webview = window.chrome && window.chrome.webview;
if (!webview || window.top !== window) return;
var post = webview.postMessage.bind(webview);
var listenWebview = webview.addEventListener.bind(webview);
var listen = EventTarget.prototype.addEventListener;
var stringify = JSON.stringify;
var parse = JSON.parse;
var CustomEventCtor = CustomEvent;
var dispatch = EventTarget.prototype.dispatchEvent;

// Replies and events are posted to whatever document the web view shows;
// this identity lets a document take only what was meant for it.
var documentId = newDocumentId();

function onRequest(event) {
  if (typeof event.detail !== 'string') return;
  event.preventDefault();  // taken
  post(stringify({ url: location.href, top: true, doc: documentId, request: event.detail }));
}

keepAttached(function () {
  listen.call(window, REQUEST, onRequest);
});

listenWebview('message', function (event) {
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
