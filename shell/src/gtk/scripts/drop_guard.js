// A drop of local files gives the page the files and nothing else. For a
// file dragged onto an element the engine hides the drag's URI list and
// plain text, but still offers the page an HTML link to the file's file:
// address, which names the user's folders. Run in the shell's own world at
// the start of every document of every frame, before any of the page's
// scripts: a drop that is of local files, or whose data holds a file:
// address, goes to no listener of the page. The engine's own handling goes
// on: a file input takes the files (the page reads them as File objects,
// with their names), and a drop anywhere else changes nothing.
(function () {
  'use strict';
  function ofLocalFiles(transfer) {
    var types = Array.prototype.slice.call(transfer.types);
    if (types.indexOf('Files') >= 0) return true;
    // A URI list that the engine will not show the page: a file drag's.
    if (types.indexOf('text/uri-list') >= 0 && transfer.getData('text/uri-list') === '') return true;
    return types.some(function (type) { return /file:/i.test(transfer.getData(type)); });
  }
  window.addEventListener('drop', function (event) {
    if (event.dataTransfer && ofLocalFiles(event.dataTransfer)) event.stopImmediatePropagation();
  }, true);
})();
