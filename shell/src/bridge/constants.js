// What every page script of the bridge shares. The shell places this text at
// the start of each script and runs the whole inside a function of its own,
// so nothing here reaches the page's `window`; the scripts below it are
// function bodies (an early `return` ends one). Values written @NAME@ are the
// shell's own definitions, filled in when the script is put together.

// Requests leave a document as REQUEST events on its window, carrying the
// request's JSON text; the transport takes one by cancelling the event, so
// that the sender knows at once when no transport listens. Replies come back
// as REPLY events, events for listeners as EVENT events.
var REQUEST = '__shell:request';
var REPLY = '__shell:reply';
var EVENT = '__shell:event';

// The largest request text the shell reads, in UTF-8 bytes.
var MAX_MESSAGE_BYTES = @MAX_MESSAGE_BYTES@;

// The reply text of a request the shell cannot read because of its size.
var TOO_LARGE = '@TOO_LARGE@';

// A random identity for the document, 32 hexadecimal digits.
function newDocumentId() {
  var bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  var id = '';
  for (var i = 0; i < bytes.length; i++) id += (bytes[i] + 256).toString(16).slice(1);
  return id;
}

// Calls `attach` now and whenever the document is reopened: document.open()
// removes every listener from the window, and empties the document, which
// is what this notices. A mutation observer is not a listener: it stays.
function keepAttached(attach) {
  attach();
  new MutationObserver(attach).observe(document, { childList: true });
}
