// Whether every document of the page is of the top-level document's
// origin: no frame of another origin and no opaque one (a sandboxed frame,
// a data: document), at any depth. Evaluated in the shell's own script
// world, where the page's scripts cannot reach or replace anything it uses;
// reading a frame's origin throws for a frame of another origin.
(function oneOrigin(view) {
  for (let i = 0; i < view.frames.length; i++) {
    let frame;
    try {
      frame = view.frames[i];
      if (frame.origin !== view.origin) return false;
    } catch (e) {
      return false;
    }
    if (!oneOrigin(frame)) return false;
  }
  return view.origin !== 'null';
})(window);
