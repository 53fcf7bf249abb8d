// The page side of the shell's script bridge, run at the start of every
// document in the page's own script world. It puts exactly one thing on
// `window`: __SHELL_INTERNALS__, with invoke, transformCallback and
// unregisterCallback. Every invoke settles: with the shell's answer, or at
// once with an error when the request cannot be sent.
if (Object.prototype.hasOwnProperty.call(window, '__SHELL_INTERNALS__')) return;

// Taken now, before any script of the page can replace them.
var stringify = JSON.stringify;
var parse = JSON.parse;
var PromiseCtor = Promise;
var MapCtor = Map;
var CustomEventCtor = CustomEvent;
var StringCtor = String;
var dispatch = EventTarget.prototype.dispatchEvent;
var listen = EventTarget.prototype.addEventListener;
var freeze = Object.freeze;
var defineProperty = Object.defineProperty;

var pending = new MapCtor();
var callbacks = new MapCtor();
var nextRequest = 1;
var nextCallback = 1;

function readDetail(event) {
  if (typeof event.detail !== 'string') return null;
  try {
    return parse(event.detail);
  } catch (e) {
    return null;
  }
}

// The text's length in UTF-8. JSON.stringify leaves no lone surrogate in its
// output, so a surrogate here is one half of a pair.
function utf8Length(text) {
  var length = text.length;
  if (length * 3 <= MAX_MESSAGE_BYTES) return length;  // short enough whatever it holds
  var bytes = 0;
  for (var i = 0; i < length; i++) {
    var unit = text.charCodeAt(i);
    if (unit < 0x80) bytes += 1;
    else if (unit < 0x800) bytes += 2;
    else if (unit >= 0xd800 && unit <= 0xdbff) { bytes += 4; i++; }
    else bytes += 3;
  }
  return bytes;
}

function onReply(event) {
  var reply = readDetail(event);
  if (!reply || !pending.has(reply.id)) return;
  var settle = pending.get(reply.id);
  pending.delete(reply.id);
  if (reply.ok === true) settle.resolve(reply.value);
  else settle.reject(StringCtor(reply.error));
}

function onEvent(event) {
  var message = readDetail(event);
  if (!message) return;
  var entry = callbacks.get(message.handler);
  if (!entry) return;
  if (entry.once) callbacks.delete(message.handler);
  entry.fn({ event: message.event, id: message.id, payload: message.payload });
}

function attach() {
  // Adding the same listener again changes nothing.
  listen.call(window, REPLY, onReply);
  listen.call(window, EVENT, onEvent);
}

function invoke(cmd, args) {
  return new PromiseCtor(function (resolve, reject) {
    var id = nextRequest++;
    var text;
    try {
      text = stringify({ id: id, cmd: cmd, args: args === undefined ? {} : args });
    } catch (e) {
      reject(StringCtor(e && e.message ? e.message : e));
      return;
    }
    if (typeof text !== 'string') {
      reject('the request cannot be written as JSON');
      return;
    }
    if (utf8Length(text) > MAX_MESSAGE_BYTES) {
      reject(TOO_LARGE);
      return;
    }
    attach();
    pending.set(id, { resolve: resolve, reject: reject });
    var taken = !dispatch.call(window, new CustomEventCtor(REQUEST, { detail: text, cancelable: true }));
    if (!taken && pending.has(id)) {
      pending.delete(id);
      reject('the shell is not reachable from this document');
    }
  });
}

function transformCallback(callback, once) {
  var id = nextCallback++;
  callbacks.set(id, { fn: callback, once: !!once });
  return id;
}

function unregisterCallback(id) {
  callbacks.delete(id);
}

keepAttached(attach);

defineProperty(window, '__SHELL_INTERNALS__', {
  value: freeze({
    invoke: invoke,
    transformCallback: transformCallback,
    unregisterCallback: unregisterCallback,
  }),
  enumerable: false,
  configurable: false,
  writable: false,
});
