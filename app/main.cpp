// Paint Kettle: a drawing and colouring program for young children.
#include <cstdio>
#include <string>
#include <vector>

#include "app/form_main.h"
#include "app/options.h"
#include "platform/files.h"
#include "platform/sdl/application.h"
#ifdef __EMSCRIPTEN__
#include "platform/sdl/web.h"
#include "platform/sdl/web_keep.h"
#endif

int main(int argc, char** argv) {
  std::vector<std::string> words = sdl::Arguments(argc, argv);
  std::vector<char*> args;
  for (std::string& word : words) args.push_back(word.data());
  args.push_back(nullptr);
  const TCommandLine command =
      ReadCommandLine(int(words.size()), args.data(), sdl::Output(), sdl::Errors());
  if (!command.Start) return sdl::Finish(command.Status);

  if (!Application->Initialize()) return sdl::Finish(1);
  Application->Title = "Paint Kettle";
  const TOptions& options = command.Options;
  Application->View = {options.Scale, options.FullScreen};
  Application->CreateForm(FormMain);
  FormMain->NoQuit = options.NoQuit;
  FormMain->AnyButtonIsLeft = options.AnyButton;
  FormMain->MultiTouch = options.MultiTouch;
  FormMain->KeyboardPointer = options.Keyboard;
  FormMain->StickyPress = options.Sticky;
  if (options.UndoButtons || options.FullScreen) FormMain->PutUndoButtons();
  if (options.FullScreen && !options.UndoButtons && !options.Keyboard) {
    // In full screen the undo buttons go beside the frame where the screen has room around it;
    // not for the keyboard's pointer, which moves only over the frame.
    FormMain->BandControls = {FormMain->ImageUNDO, FormMain->ImageREDO};
    FormMain->OnBand = [](bool inBand) { FormMain->PutUndoButtons(!inBand); };
  }
  if (!options.PagesFolder.empty()) FormMain->UsePagesFrom(options.PagesFolder, sdl::Errors());
#ifdef __EMSCRIPTEN__
  // In the browser the drawing outlives the page: it starts from the one kept, and each change
  // is kept once the page is idle.
  sdl::web::KeptDrawing(FormMain->StartPicture);
  FormMain->OnPictureIdle = sdl::web::KeepDrawing;
  // On a touch screen the page has undo buttons of its own beside the frame where it has room.
  FormMain->OnUndoState = sdl::web::TellUndoState;
  sdl::web::OnUndoButtonsInFrame([](bool inFrame) { FormMain->PutUndoButtons(inFrame); });
#endif
  if (options.Save) {
    const std::string& folder = options.SaveFolder;
    FormMain->KeepPicturesIn(folder.empty() ? pk::PicturesFolder() + "/Paint Kettle" : folder);
    FormMain->Resume = options.Resume;
  }
  return sdl::Finish(Application->Run());
}
