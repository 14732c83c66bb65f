// The main window as the program makes it, without a display: created, shown and composed once,
// for the tests, the benchmarks and the tools that drive it without a window system.
#pragma once

#include <memory>

#include "app/form_main.h"

inline std::unique_ptr<TFormMain> MakeMainWindow() {
  auto form = std::make_unique<TFormMain>();
  form->OnCreate(form.get());
  form->Show();
  form->Update();
  return form;
}
