// A libFuzzer target for the window's event path: each input is read as a sequence of pointer and
// key events (moves, presses and releases with any button and shift state, double clicks, keys,
// at any int coordinates, clicks on the controls, timers coming due), fed to a fresh main window
// without a display. After the sequence the things that must always hold are checked:
//   - nothing outside the drawing area changed, but for the swatch and the tool and width buttons;
//   - the black pixels of the last page put down are still black, but where the pencil or eraser
//     went over them (or an undo or redo took the page back or put it again);
//   - the swatch is never pure black, which the kettle could not fill;
//   - the window as a back end shows it, from only the parts each Update returned, is the
//     window composed whole.
// Built by the PK_FUZZ configuration with clang; tests/fuzz/corpus holds the seeds.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/main_window.h"

namespace {

// Reads the input from its front; every read past the end ends the sequence.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool More() const { return pos_ < size_; }
  bool Ok() const { return ok_; }
  std::uint8_t U8() {
    if (pos_ >= size_) {
      ok_ = false;
      return 0;
    }
    return data_[pos_++];
  }
  std::uint32_t U32() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(U8()) << (8 * i);
    return v;
  }
  // A coordinate: mostly on or near the window, sometimes any int, sometimes an extreme.
  int Coord() {
    const std::uint8_t mode = U8();
    if (mode < 0xF0) return int((std::uint32_t(mode) << 8 | U8()) % 1000) - 100;
    if (mode < 0xF8) return int(U32());
    static const int extremes[] = {INT_MIN, INT_MIN + 1, -1, 0, 799, 800, INT_MAX - 1, INT_MAX};
    return extremes[mode & 7];
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_, pos_ = 0;
  bool ok_ = true;
};

TMouseButton Button(std::uint8_t b) {
  static const TMouseButton buttons[] = {TMouseButton::mbLeft, TMouseButton::mbRight,
                                         TMouseButton::mbMiddle};
  return buttons[b % 3];
}

void AllControls(TWinControl* parent, std::vector<TControl*>& out) {
  for (TControl* c : parent->Controls()) {
    out.push_back(c);
    if (c->IsWindowed()) AllControls(static_cast<TWinControl*>(c), out);
  }
}

// The checks run over every pixel of every input: no coverage is followed there.
#define PK_NO_COVERAGE __attribute__((no_sanitize("coverage")))

[[noreturn]] void Broken(const char* what, int x, int y) {
  std::fprintf(stderr, "invariant broken: %s at (%d, %d)\n", what, x, y);
  std::abort();
}

// The black pixels that must stay black: those of the last page put down, less what strokes
// went over since.
struct BlackKept {
  std::vector<char> mask;  // one per drawing-area pixel; empty: nothing to keep
  int width = 0;

  PK_NO_COVERAGE void Page(const TBitmap& area) {
    width = area.Width();
    mask.assign(std::size_t(area.Width()) * area.Height(), 0);
    for (std::size_t i = 0; i < mask.size(); ++i) mask[i] = area.Pixels()[i] == clBlack;
  }
  // A stroke from (x0, y0) to (x1, y1), at most 50 pixels wide, may change what it covers.
  PK_NO_COVERAGE void Stroke(int x0, int y0, int x1, int y1) {
    if (mask.empty()) return;
    const int h = int(mask.size()) / width;
    const long long l = std::max<long long>(0, std::min<long long>(x0, x1) - 26);
    const long long r = std::min<long long>(width - 1, std::max<long long>(x0, x1) + 26);
    const long long t = std::max<long long>(0, std::min<long long>(y0, y1) - 26);
    const long long b = std::min<long long>(h - 1, std::max<long long>(y0, y1) + 26);
    for (long long y = t; y <= b; ++y) {
      for (long long x = l; x <= r; ++x) mask[std::size_t(y) * width + std::size_t(x)] = 0;
    }
  }
};

PK_NO_COVERAGE void CheckInvariants(TFormMain& form, const std::vector<std::uint32_t>& before,
                                    const BlackKept& kept) {
  const TBitmap& frame = form.Frame();
  if (form.PanelPC->Color() == clBlack) Broken("the swatch is pure black", 0, 0);
  const TRect mayChange[] = {form.AA->WindowRect(),       form.PanelPC->WindowRect(),
                             form.ImagePEN->WindowRect(), form.ImageERA->WindowRect(),
                             form.ImageZAL->WindowRect(), form.ImageL1->WindowRect(),
                             form.ImageL2->WindowRect(),  form.ImageL3->WindowRect()};
  std::vector<char> allowed(before.size(), 0);
  for (TRect r : mayChange) {
    r = Intersect(r, {0, 0, frame.Width(), frame.Height()});
    for (int y = r.Top; y < r.Bottom; ++y) {
      std::fill_n(allowed.begin() + std::ptrdiff_t(y) * frame.Width() + r.Left, r.Width(), 1);
    }
  }
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (!allowed[i] && frame.Pixels()[i] != before[i]) {
      Broken("a pixel outside changed", int(i % frame.Width()), int(i / frame.Width()));
    }
  }
  const TBitmap& area = form.AA->Image();
  for (std::size_t i = 0; i < kept.mask.size(); ++i) {
    if (kept.mask[i] && area.Pixels()[i] != clBlack) {
      Broken("a black pixel of the page changed", int(i % area.Width()), int(i / area.Width()));
    }
  }
}

// What a back end does at a present: the returned parts copied to the screen.
void Present(TFormMain& form, std::vector<std::uint32_t>& shown) {
  const TBitmap& frame = form.Frame();
  for (const TRect& r : form.Update()) {
    for (int y = r.Top; y < r.Bottom; ++y) {
      const std::size_t row = std::size_t(y) * frame.Width();
      std::copy(frame.Pixels() + row + r.Left, frame.Pixels() + row + r.Right,
                shown.begin() + std::ptrdiff_t(row + r.Left));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto made = MakeMainWindow();
  TFormMain& form = *made;
  const TBitmap& frame = form.Frame();
  const std::vector<std::uint32_t> before(
      frame.Pixels(), frame.Pixels() + std::size_t(frame.Width()) * frame.Height());

  std::vector<std::uint32_t> shown = before;  // the screen

  // Watch the handlers that put down pages, clear, draw strokes and undo.
  BlackKept kept;
  for (TImage* thumb : {form.Image1, form.Image2, form.Image3, form.Image4, form.Image5}) {
    thumb->OnClick = [&kept, &form, click = thumb->OnClick](TObject* sender) {
      click(sender);
      kept.Page(form.AA->Image());
    };
  }
  form.ImageCLR->OnClick = [&kept, click = form.ImageCLR->OnClick](TObject* sender) {
    click(sender);
    kept.mask.clear();
  };
  form.AA->OnMouseMove = [&kept, &form, move = form.AA->OnMouseMove](
                             TObject* sender, TShiftState shift, int x, int y) {
    if (form.State.HasLast) kept.Stroke(form.State.LastX, form.State.LastY, x, y);
    move(sender, shift, x, y);
  };
  form.OnKeyDown = [&kept, key = form.OnKeyDown](TObject* sender, WORD& k, TShiftState shift) {
    if (k == 'Z' || k == 'Y') kept.mask.clear();
    key(sender, k, shift);
  };

  std::vector<TControl*> controls;
  AllControls(&form, controls);
  auto now = std::chrono::steady_clock::now();

  Reader in(data, size);
  for (int n = 0; in.More() && n < 2000 && !form.Closed(); ++n) {
    const std::uint8_t op = in.U8();
    switch (op % 8) {
      case 0: {
        const TShiftState shift = in.U8() & 0x7F;
        const int x = in.Coord(), y = in.Coord();
        if (in.Ok()) form.MouseMove(shift, x, y);
        break;
      }
      case 1:
      case 2: {
        const TMouseButton b = Button(in.U8());
        const TShiftState shift = in.U8() & 0x7F;
        const int x = in.Coord(), y = in.Coord();
        if (!in.Ok()) break;
        if (op % 8 == 1) {
          form.MouseDown(b, shift, x, y);
        } else {
          form.MouseUp(b, shift, x, y);
        }
        break;
      }
      case 3: {  // a double click
        const int x = in.Coord(), y = in.Coord();
        if (!in.Ok()) break;
        form.MouseDown(TMouseButton::mbLeft, ssLeft, x, y);
        form.MouseUp(TMouseButton::mbLeft, 0, x, y);
        form.MouseDown(TMouseButton::mbLeft, ssLeft | ssDouble, x, y);
        form.MouseUp(TMouseButton::mbLeft, 0, x, y);
        break;
      }
      case 4: {
        static const WORD keys[] = {VK_ESCAPE, 'Z', 'Y', 'S', 'A', ' ', 13, 0};
        const std::uint8_t k = in.U8();
        const WORD key = k < 8 ? keys[k] : WORD(k | in.U8() << 8);
        const TShiftState shift = in.U8() & 0x7F;
        if (in.Ok()) form.KeyDown(key, shift);
        break;
      }
      case 5: {  // a click in the middle of a control
        TControl* c = controls[in.U8() % controls.size()];
        const TRect r = c->WindowRect();
        const int x = r.Left + r.Width() / 2, y = r.Top + r.Height() / 2;
        form.MouseDown(TMouseButton::mbLeft, ssLeft, x, y);
        form.MouseUp(TMouseButton::mbLeft, 0, x, y);
        break;
      }
      case 6: {  // time passes
        now += std::chrono::milliseconds(in.U8() << 4);
        form.RunTimers(now);
        break;
      }
      default:
        Present(form, shown);
        break;
    }
  }
  form.RunTimers(now + std::chrono::hours(1));
  Present(form, shown);

  CheckInvariants(form, before, kept);
  // Composed whole, the window is what the parts made of it.
  form.Invalidate();
  form.Update();
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (frame.Pixels()[i] != shown[i]) {
      Broken("a part composed was not returned", int(i % frame.Width()), int(i / frame.Width()));
    }
  }
  return 0;
}
