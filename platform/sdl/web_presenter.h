// Shows the frame on the browser page's canvas (built with emscripten only): the canvas is the
// frame's size, and the page scales it.
#pragma once

#include <memory>

#include "platform/sdl/presenter.h"

namespace sdl {

class WebPresenter final : public Presenter {
 public:
  static std::unique_ptr<Presenter> Make() { return std::make_unique<WebPresenter>(); }

  // The page fits the canvas to its window, so the frame is never fitted again.
  void OutputSize(int& width, int& height) override { width = height = 0; }
  void Resize(int, int) override {}
  bool Present(const Picture& picture, const std::vector<TRect>& parts, bool all) override;
  std::string Name() const override { return "canvas"; }
};

}  // namespace sdl
