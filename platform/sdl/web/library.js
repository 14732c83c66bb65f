// The JavaScript side of platform/sdl/web.cpp, linked into the program with --js-library.
mergeInto(LibraryManager.library, {
  // Puts the part (x, y, w, h) of the RGBA frame at `pixels`, width x height, on the canvas. The
  // image is a view of the program's memory, made again only when that memory moves.
  pk_web_put: function (pixels, width, height, x, y, w, h) {
    var c = Module["pkCanvas"];
    if (!c) {
      c = Module["pkCanvas"] = { ctx: Module["canvas"].getContext("2d", { alpha: false }) };
    }
    if (!c.image || c.image.data.buffer !== HEAPU8.buffer || c.pixels !== pixels) {
      c.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4),
                              width, height);
      c.pixels = pixels;
    }
    c.ctx.putImageData(c.image, 0, 0, x, y, w, h);
  },

  // The drawing the page kept (platform/sdl/web_keep.cpp): its size in bytes, 0 for none.
  pk_web_kept_size: function () {
    var kept = Module["pkKept"];
    return kept instanceof Uint8Array ? kept.length : 0;
  },
  pk_web_kept_copy: function (to) {
    HEAPU8.set(Module["pkKept"], to);
  },
  // A PNG of the drawing for the page to keep: copied out of the program's memory at once.
  pk_web_keep: function (data, size) {
    try {
      if (Module["pkKeep"]) Module["pkKeep"](HEAPU8.slice(data, data + size));
    } catch (e) {
      // Not kept: the program goes on as before.
    }
  },
});
