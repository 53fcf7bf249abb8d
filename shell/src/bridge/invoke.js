// The page side of the shell's script bridge, run at the start of every
// document in the page's own script world. It puts exactly one thing on
// `window`: __SHELL_INTERNALS__, with invoke, transformCallback and
// unregisterCallback. Requests leave as "__shell:request" events carrying a
// JSON text; the platform's transport answers with "__shell:reply" events
// and hands events to listeners as "__shell:event".
(function () {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__SHELL_INTERNALS__')) return;

  var REQUEST = '__shell:request';
  var REPLY = '__shell:reply';
  var EVENT = '__shell:event';

  // Taken now, before any script of the page can replace them.
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var PromiseCtor = Promise;
  var MapCtor = Map;
  var CustomEventCtor = CustomEvent;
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

  function invoke(cmd, args) {
    return new PromiseCtor(function (resolve, reject) {
      var id = nextRequest++;
      var text;
      try {
        text = stringify({ id: id, cmd: cmd, args: args === undefined ? {} : args });
      } catch (e) {
        reject(String(e && e.message ? e.message : e));
        return;
      }
      pending.set(id, { resolve: resolve, reject: reject });
      dispatch.call(window, new CustomEventCtor(REQUEST, { detail: text }));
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

  listen.call(window, REPLY, function (event) {
    var reply = readDetail(event);
    if (!reply || !pending.has(reply.id)) return;
    var settle = pending.get(reply.id);
    pending.delete(reply.id);
    if (reply.ok === true) settle.resolve(reply.value);
    else settle.reject(String(reply.error));
  });

  listen.call(window, EVENT, function (event) {
    var message = readDetail(event);
    if (!message) return;
    var entry = callbacks.get(message.handler);
    if (!entry) return;
    if (entry.once) callbacks.delete(message.handler);
    entry.fn({ event: message.event, id: message.id, payload: message.payload });
  });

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
})();
