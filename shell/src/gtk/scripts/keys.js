// In the shell's own world of every frame: tells the shell of each key that
// may be one of its shortcuts once the page has had it, and only when the
// page's handlers let it pass (no preventDefault()), as a browser acts on a
// key only after the page. Typing without Ctrl, Alt or a function key never
// leaves the page.
(function () {
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers['shell-keys'];
  if (!channel) return;
  window.addEventListener('keydown', function (event) {
    if (!event.isTrusted) return;
    if (!(event.ctrlKey || event.altKey || event.metaKey || /^F\d+$/.test(event.key))) return;
    // The listener runs first of all, in the window's capture phase; the
    // event's dispatch is over once this task ends.
    setTimeout(function () {
      if (event.defaultPrevented) return;
      channel.postMessage({
        key: event.key,
        ctrl: event.ctrlKey,
        shift: event.shiftKey,
        alt: event.altKey,
        meta: event.metaKey,
      });
    }, 0);
  }, true);
})();
