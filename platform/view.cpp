#include "platform/view.h"

#include <algorithm>
#include <climits>

namespace {

constexpr int kFar = 1 << 24;

// Division rounded down, for any signs of a and b > 0.
long long FloorDiv(long long a, long long b) {
  const long long q = a / b;
  return q - ((a % b != 0) && (a < 0));
}
long long CeilDiv(long long a, long long b) {
  return -FloorDiv(-a, b);
}
int ToInt(long long v) {
  return int(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

// The frame at a whole factor, its area at the window's top-left corner.
TView Whole(int fw, int fh, int scale) {
  return {fw, fh, {0, 0, ToInt((long long)fw * scale), ToInt((long long)fh * scale)}, scale};
}

// Moves the view's area to the middle of a window of ww × wh, or to its left or top edge where
// the window is the smaller.
TView Centred(TView v, int ww, int wh) {
  const int w = v.Area.Width(), h = v.Area.Height();
  v.Area = Bounds(std::max(0, (ww - w) / 2), std::max(0, (wh - h) / 2), w, h);
  return v;
}

// One axis of a window placed in `space`, then moved onto [lo, hi) as far as it goes.
int Place(int size, int spaceLo, int spaceSize, int lo, int hi) {
  long long p = spaceLo + ((long long)spaceSize - size) / 2;
  p = std::min<long long>(p, (long long)hi - size);
  return ToInt(std::max<long long>(p, lo));
}

}  // namespace

TDisplay InDevicePixels(const TDisplay& d, int dpi) {
  if (dpi <= 0) dpi = 96;
  // Edges rounded down, so a display's parts never grow past each other.
  const auto px = [dpi](int v) { return ToInt(FloorDiv((long long)v * dpi, 96)); };
  const auto rect = [&px](const TRect& r) {
    return TRect{px(r.Left), px(r.Top), px(r.Right), px(r.Bottom)};
  };
  return {rect(d.Bounds), rect(d.Usable)};
}

TPoint TView::ToFrame(int x, int y) const {
  const long long dx = (long long)x - Area.Left, dy = (long long)y - Area.Top;
  if (Area.IsEmpty() || FrameWidth <= 0 || FrameHeight <= 0) return {ToInt(dx), ToInt(dy)};
  // The centre of window pixel dx lies at (dx + 1/2) · FrameWidth / Area.Width() in the frame.
  return {ToInt(FloorDiv((2 * dx + 1) * FrameWidth, 2LL * Area.Width())),
          ToInt(FloorDiv((2 * dy + 1) * FrameHeight, 2LL * Area.Height()))};
}

TRect TView::ToWindow(const TRect& r0) const {
  const TRect r = Intersect(r0, {0, 0, FrameWidth, FrameHeight});
  if (r.IsEmpty() || Area.IsEmpty()) return {};
  // Window pixel x shows the frame from x · FrameWidth / Area.Width() up to (x + 1) times that.
  const long long w = Area.Width(), h = Area.Height();
  const TRect out{int(FloorDiv(r.Left * w, FrameWidth)), int(FloorDiv(r.Top * h, FrameHeight)),
                  int(CeilDiv(r.Right * w, FrameWidth)), int(CeilDiv(r.Bottom * h, FrameHeight))};
  return out.Offset(Area.Left, Area.Top);
}

TView FitView(int fw, int fh, int ww, int wh, int scale) {
  if (fw <= 0 || fh <= 0 || ww <= 0 || wh <= 0) return {fw, fh, {}, 1};
  const int fit = std::min({ww / fw, wh / fh, kMaxScale});
  if (fit >= 1) return Centred(Whole(fw, fh, scale > 0 ? std::min(scale, fit) : fit), ww, wh);
  // Reduced: the side that limits fills the window, the other keeps the frame's proportions.
  TView v{fw, fh, {}, 0};
  if ((long long)ww * fh <= (long long)wh * fw) {
    v.Area = {0, 0, ww, std::max(1, int((long long)fh * ww / fw))};
  } else {
    v.Area = {0, 0, std::max(1, int((long long)fw * wh / fh)), wh};
  }
  return Centred(v, ww, wh);
}

int ScaleWithRoom(int fw, int fh, const TRect& space) {
  for (int n = kMaxScale; n > 1; --n) {
    if (10LL * n * fw <= 9LL * space.Width() && 10LL * n * fh <= 9LL * space.Height()) return n;
  }
  return 1;
}

TPlacement PlaceWindow(int fw, int fh, const TDisplay& display, const TViewRequest& request) {
  // No screen lies beyond a few million pixels; a display reported further out is brought back
  // so that no position or size computed from it can overflow.
  const TRect b = Intersect(display.Bounds, {-kFar, -kFar, kFar, kFar});
  TRect u = Intersect(display.Usable, b);
  if (u.IsEmpty()) u = b;
  const int asked = std::clamp(request.Scale, 0, kMaxScale);
  TPlacement p;
  if (request.FullScreen) {
    p.Window = b;
    p.View = FitView(fw, fh, b.Width(), b.Height(), asked);
    p.ScaleTooLarge = asked > 0 && p.View.Scale != asked;
    return p;
  }
  if (asked > 0) {
    p.View = Whole(fw, fh, asked);
    p.ScaleTooLarge = p.View.Area.Width() > b.Width() || p.View.Area.Height() > b.Height();
  } else if (b.Width() < fw || b.Height() < fh) {
    p.View = FitView(fw, fh, u.Width(), u.Height(), 0);
    p.View.Area = p.View.Area.Offset(-p.View.Area.Left, -p.View.Area.Top);
  } else {
    p.View = Whole(fw, fh, ScaleWithRoom(fw, fh, u));
  }
  const int w = p.View.Area.Width(), h = p.View.Area.Height();
  p.Window = Bounds(Place(w, u.Left, u.Width(), b.Left, b.Right),
                    Place(h, u.Top, u.Height(), b.Top, b.Bottom), w, h);
  return p;
}

std::vector<TRect> PlaceBandControls(const TView& view, int ww, int wh, int w, int h) {
  const TRect& a = view.Area;
  if (view.Scale < 1 || w <= 0 || h <= 0 || a.IsEmpty()) return {};
  const long long bw = (long long)w * view.Scale, bh = (long long)h * view.Scale;
  if (bw < kMinBandControl || bh < kMinBandControl || bw > kFar || bh > kFar) return {};
  const int cw = int(bw), ch = int(bh);
  // Beside the corners: the band left and right of the frame, as high as the frame.
  if (a.Left - kBandGap - cw >= 0 && (long long)a.Right + kBandGap + cw <= ww && ch <= a.Height()) {
    return {Bounds(a.Left - kBandGap - cw, a.Bottom - ch, cw, ch),
            Bounds(a.Right + kBandGap, a.Bottom - ch, cw, ch)};
  }
  // Below them: the band under the frame, the two not meeting.
  if ((long long)a.Bottom + kBandGap + ch <= wh && 2LL * cw + kBandGap <= a.Width()) {
    return {Bounds(a.Left, a.Bottom + kBandGap, cw, ch),
            Bounds(a.Right - cw, a.Bottom + kBandGap, cw, ch)};
  }
  return {};
}

int BandControlAt(const std::vector<TRect>& controls, int x, int y) {
  for (std::size_t i = 0; i < controls.size(); ++i) {
    if (controls[i].Contains(x, y)) return int(i);
  }
  return -1;
}
