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
});
