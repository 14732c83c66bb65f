#include "platform/sdl/xshm_presenter.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace sdl {

namespace {

// Whether the server refused to attach the shared memory: it cannot reach it where the program
// runs in an IPC namespace of its own (a container given the X socket), and says so with an X
// error, which would otherwise end the program.
bool attachRefused = false;
int OnAttachError(Display*, XErrorEvent*) {
  attachRefused = true;
  return 0;
}

class XShmPresenter final : public Presenter {
 public:
  XShmPresenter(SDL_Window* window, Display* display, ::Window xwindow, Visual* visual, int depth)
      : window_(window),
        display_(display),
        xwindow_(xwindow),
        visual_(visual),
        depth_(depth),
        format_(std::uint32_t(visual->red_mask), std::uint32_t(visual->green_mask),
                std::uint32_t(visual->blue_mask)) {
    // Shared memory only with a server on this machine (as SDL decides for its own images).
    const char* name = DisplayString(display);
    shared_ = name && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0) &&
              XShmQueryExtension(display);
    gc_ = XCreateGC(display, xwindow, 0, nullptr);
  }
  ~XShmPresenter() override {
    FreeImage();
    XFreeGC(display_, gc_);
  }

  void OutputSize(int& width, int& height) override { SDL_GetWindowSize(window_, &width, &height); }
  void Resize(int, int) override {}
  std::string Name() const override { return shared_ ? "x11 shm" : "x11 image"; }
  bool ShowsBand() const override { return true; }

  // An image of the window's size; false when the memory for it cannot be had.
  bool MakeImage(int width, int height) {
    FreeImage();
    if (width <= 0 || height <= 0) return false;
    if (shared_) {
      image_ = XShmCreateImage(display_, visual_, unsigned(depth_), ZPixmap, nullptr, &shm_,
                               unsigned(width), unsigned(height));
      if (image_) {
        shm_.shmid =
            shmget(IPC_PRIVATE, std::size_t(image_->bytes_per_line) * height, IPC_CREAT | 0600);
        void* at = shm_.shmid >= 0 ? shmat(shm_.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
        if (at != reinterpret_cast<void*>(-1)) {
          shm_.shmaddr = image_->data = static_cast<char*>(at);
          shm_.readOnly = False;
          XSync(display_, False);  // the errors of earlier requests are not the attach's
          attachRefused = false;
          const XErrorHandler before = XSetErrorHandler(OnAttachError);
          const bool sent = XShmAttach(display_, &shm_);
          XSync(display_, False);
          XSetErrorHandler(before);
          // Removed once both sides have it: it goes when the last of them lets go.
          shmctl(shm_.shmid, IPC_RMID, nullptr);
          attached_ = sent && !attachRefused;
          if (!attached_) {
            shmdt(at);
            image_->data = nullptr;
            XDestroyImage(image_);
            image_ = nullptr;
          }
        } else {
          if (shm_.shmid >= 0) shmctl(shm_.shmid, IPC_RMID, nullptr);
          XDestroyImage(image_);
          image_ = nullptr;
        }
      }
      if (!image_) shared_ = false;  // plain images from here on
    }
    if (!image_) {
      image_ = XCreateImage(display_, visual_, unsigned(depth_), ZPixmap, 0, nullptr,
                            unsigned(width), unsigned(height), 32, 0);
      if (!image_) return false;
      image_->data = static_cast<char*>(std::malloc(std::size_t(image_->bytes_per_line) * height));
      if (!image_->data) {
        XDestroyImage(image_);
        image_ = nullptr;
        return false;
      }
    }
    width_ = width;
    height_ = height;
    return true;
  }

  bool Present(const Picture& p, const std::vector<TRect>& parts, bool all) override {
    int w = 0, h = 0;
    OutputSize(w, h);
    if (w != width_ || h != height_) {
      if (!MakeImage(w, h)) return SDL_SetError("no image for the window"), false;
      all = true;
    }
    const raster::Surface s{reinterpret_cast<std::uint32_t*>(image_->data), width_, height_,
                            image_->bytes_per_line / 4};
    const TRect area = Intersect(p.view.Area, s.Bounds());
    if (all) {
      const TColor around = format_.Pixel(p.background);
      const TRect bands[] = {{0, 0, width_, area.Top},
                             {0, area.Bottom, width_, height_},
                             {0, area.Top, area.Left, area.Bottom},
                             {area.Right, area.Top, width_, area.Bottom}};
      for (const TRect& b : bands) {
        if (!b.IsEmpty()) raster::FillRect(s, s.Bounds(), b, around);
      }
      // The band's controls, scaled in our own order first, then converted.
      for (const BandControl& c : p.band ? *p.band : std::vector<BandControl>{}) {
        const TRect r = Intersect(c.at, s.Bounds());
        if (r.IsEmpty() || !c.look) continue;
        scaled_.resize(std::size_t(r.Width()) * r.Height());
        const raster::Surface part{scaled_.data(), r.Width(), r.Height(), r.Width()};
        ScaleBandControl(c, r, part, raster::Order::Bgr);
        raster::Show(part, part.Bounds(), {s.Row(r.Top) + r.Left, r.Width(), r.Height(), s.stride},
                     format_);
      }
      Put(s, {0, 0, width_, height_}, p, area, true);
    } else {
      for (const TRect& r : parts) Put(s, Intersect(r, area), p, area, false);
    }
    // The server has read the image before it is written again.
    XSync(display_, False);
    return true;
  }

 private:
  // Converts the window part r of the frame into the image and sends `sent` of the image.
  void Put(const raster::Surface& s, const TRect& sent, const Picture& p, const TRect& area,
           bool whole) {
    const TRect r = whole ? area : sent;
    if (!r.IsEmpty()) {
      const TRect shown = r.Offset(-p.view.Area.Left, -p.view.Area.Top);
      const raster::Surface at{s.Row(r.Top) + r.Left, r.Width(), r.Height(), s.stride};
      if (p.scaler.Factor() == 1) {
        raster::Show(p.frame.Surface(), shown, at, format_);
      } else {
        // Scaled in our own order first, then converted.
        scaled_.resize(std::size_t(r.Width()) * r.Height());
        const raster::Surface part{scaled_.data(), r.Width(), r.Height(), r.Width()};
        p.scaler.Run(p.frame.Surface(), shown, part, raster::Order::Bgr);
        raster::Show(part, part.Bounds(), at, format_);
      }
    }
    if (sent.IsEmpty()) return;
    if (shared_) {
      XShmPutImage(display_, xwindow_, gc_, image_, sent.Left, sent.Top, sent.Left, sent.Top,
                   unsigned(sent.Width()), unsigned(sent.Height()), False);
    } else {
      XPutImage(display_, xwindow_, gc_, image_, sent.Left, sent.Top, sent.Left, sent.Top,
                unsigned(sent.Width()), unsigned(sent.Height()));
    }
  }

  void FreeImage() {
    if (!image_) return;
    if (attached_) {
      XShmDetach(display_, &shm_);
      XSync(display_, False);
      shmdt(shm_.shmaddr);
      image_->data = nullptr;
      attached_ = false;
    }
    XDestroyImage(image_);  // frees a plain image's pixels
    image_ = nullptr;
    width_ = height_ = 0;
  }

  SDL_Window* window_;
  Display* display_;
  ::Window xwindow_;
  Visual* visual_;
  int depth_;
  raster::MaskFormat format_;
  bool shared_ = false;
  bool attached_ = false;
  GC gc_;
  XImage* image_ = nullptr;
  XShmSegmentInfo shm_{};
  int width_ = 0, height_ = 0;
  std::vector<std::uint32_t> scaled_;
};

}  // namespace

std::unique_ptr<Presenter> MakeXShmPresenter(SDL_Window* window, std::string& why) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
    why = "not an X window";
    return nullptr;
  }
  Display* d = info.info.x11.display;
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, info.info.x11.window, &a) || !a.visual) {
    why = "no attributes of the X window";
    return nullptr;
  }
  int bits = 0, n = 0;
  if (XPixmapFormatValues* formats = XListPixmapFormats(d, &n)) {
    for (int i = 0; i < n; ++i) {
      if (formats[i].depth == a.depth) bits = formats[i].bits_per_pixel;
    }
    XFree(formats);
  }
  // SDL gives its windows a DirectColor visual where there is one, with a colour map that passes
  // each channel through as it is: the pixels are those of a TrueColor visual.
  const bool direct = a.visual->c_class == TrueColor || a.visual->c_class == DirectColor;
  if (!direct || bits != 32) {
    why = "no image of our own for depth " + std::to_string(a.depth);
    return nullptr;
  }
  auto p = std::make_unique<XShmPresenter>(window, d, info.info.x11.window, a.visual, a.depth);
  int w = 0, h = 0;
  p->OutputSize(w, h);
  if (!p->MakeImage(w, h)) {
    why = "no image of " + std::to_string(w) + " x " + std::to_string(h) + " pixels";
    return nullptr;
  }
  return p;
}

}  // namespace sdl
