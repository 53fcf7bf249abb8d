// Runs in the shell's own world of the top-level document, where the page's
// scripts cannot reach it. The engine's paste gives the page no file for an
// image on the clipboard; when the shell says the clipboard holds one, the
// user's paste (the engine's own, trusted event) is held here, the shell is
// asked for the image (it answers only after a paste key the user pressed)
// and the page gets the same paste with the image as a file, as a browser
// gives it. Without an image nothing here touches the paste.
(function () {
  var channel = window.webkit.messageHandlers.shellPaste;
  var offered = false;  // the clipboard holds an image, as the shell last said
  self.__shellPasteOffer = function (image) { offered = image === true; };
  channel.postMessage('state').then(function (image) { offered = image === true; });

  function decoded(base64) {
    var text = atob(base64);
    var bytes = new Uint8Array(text.length);
    for (var i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
    return bytes;
  }

  // What the engine does with a paste nobody prevented, for what it can no
  // longer do itself: the text into a field, the image (else the text) into
  // an editable element.
  function paste_into(target, strings, file) {
    var editable = target.isContentEditable;
    var field = target instanceof HTMLTextAreaElement || target instanceof HTMLInputElement;
    if (editable && file) {
      document.execCommand('insertImage', false, URL.createObjectURL(file));
    } else if (editable && strings['text/html'] !== undefined) {
      document.execCommand('insertHTML', false, strings['text/html']);
    } else if ((editable || field) && strings['text/plain'] !== undefined) {
      document.execCommand('insertText', false, strings['text/plain']);
    }
  }

  function hand_over(target, strings, answer) {
    var transfer = new DataTransfer();
    Object.keys(strings).forEach(function (type) { transfer.setData(type, strings[type]); });
    var file = null;
    if (answer) {
      var image = JSON.parse(answer);
      file = new File([decoded(image.data)], image.name, { type: image.type });
      transfer.items.add(file);
    }
    if (!target.isConnected) target = document.activeElement || document.body;
    var paste = new ClipboardEvent('paste', { clipboardData: transfer, bubbles: true, cancelable: true,
                                              composed: true });
    if (target.dispatchEvent(paste)) paste_into(target, strings, file);
  }

  addEventListener('paste', function (event) {
    if (!event.isTrusted || !offered) return;
    var data = event.clipboardData;
    if (!data || data.files.length > 0) return;  // the engine's own files stand
    event.stopImmediatePropagation();
    event.preventDefault();
    // The engine lists no types for a paste but reads the common ones.
    var strings = {};
    var types = ['text/plain', 'text/html'].concat(Array.prototype.slice.call(data.types));
    types.forEach(function (type) {
      var value = type !== 'Files' ? data.getData(type) : '';
      if (value) strings[type] = value;
    });
    var target = event.target;
    channel.postMessage('paste').then(function (answer) { hand_over(target, strings, answer); },
                                      function () { hand_over(target, strings, ''); });
  }, true);
})();
