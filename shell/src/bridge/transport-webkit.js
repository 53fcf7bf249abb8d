// The WebKit transport of the bridge. Runs at the start of every document in
// the shell's own script world, which page scripts cannot reach: only this
// script sees the message handler. It forwards each request with what this
// world (not the page) knows about the document: its address, whether it is
// the top-level document, and a random identity for event delivery.
var handlers = window.webkit && window.webkit.messageHandlers;
var channel = handlers && handlers.shell;
if (!channel) return;

var documentId = newDocumentId();
var top = window.top === window;

// An error reply to a request the shell could not be asked, with the
// request's id as invoke.js writes it (first).
function failure(request, why) {
  var id = /^\{"id":(\d+)[,}]/.exec(request);
  return JSON.stringify({ id: id ? Number(id[1]) : null, ok: false, error: 'the shell did not answer: ' + why });
}

function answer(reply) {
  window.dispatchEvent(new CustomEvent(REPLY, { detail: reply }));
}

function onRequest(event) {
  if (typeof event.detail !== 'string') return;
  event.preventDefault();  // taken
  var request = event.detail;
  var envelope = JSON.stringify({ url: location.href, top: top, doc: documentId, request: request });
  channel.postMessage(envelope).then(function (reply) {
    answer(typeof reply === 'string' ? reply : failure(request, 'no reply text'));
  }, function (error) {
    answer(failure(request, String(error && error.message ? error.message : error)));
  });
}

keepAttached(function () {
  window.addEventListener(REQUEST, onRequest);
});

// Called by the shell through this world: hands an event to the page if it
// is addressed to this very document.
window.__shellDeliver = function (target, message) {
  if (target === documentId) window.dispatchEvent(new CustomEvent(EVENT, { detail: message }));
};
