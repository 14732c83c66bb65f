// The application object: starts the window system, creates the main window and runs the loop.
#pragma once

#include <memory>

#include "controls.h"

class TApplication {
 public:
  // Connects to the display; false, with a message on stderr, when there is none.
  bool Initialize();
  // Creates a window; the first one created becomes the main window.
  template <class T>
  void CreateForm(T*& ref) {
    auto form = std::make_unique<T>();
    ref = form.get();
    if (form->OnCreate) form->OnCreate(form.get());
    if (!mainForm_) mainForm_ = form.get();
    forms_.push_back(std::move(form));
  }
  // Shows the main window and handles events until it closes. Returns the exit status: 0, or 1
  // when the window could not be made.
  int Run();
  // The title the desktop shows in its task switcher.
  const char* Title = "";

  ~TApplication();

 private:
  std::vector<std::unique_ptr<TForm>> forms_;
  TForm* mainForm_ = nullptr;
  bool ready_ = false;
};

extern TApplication* Application;
