#include "platform/sdl/web_presenter.h"

#include "platform/sdl/web.h"

namespace sdl {

bool WebPresenter::Present(const Picture& p, const std::vector<TRect>& parts, bool all) {
  // The view puts the frame at the canvas' top-left corner as it is, so the window's parts are
  // the frame's.
  if (all) {
    web::Present(p.frame, {{0, 0, p.frame.Width(), p.frame.Height()}});
  } else {
    web::Present(p.frame, parts);
  }
  return true;
}

}  // namespace sdl
