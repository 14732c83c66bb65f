// Paint Kettle: a drawing and colouring program for young children.
#include <cstdio>

#include "app/form_main.h"
#include "app/options.h"
#include "platform/files.h"
#include "platform/sdl/application.h"

int main(int argc, char** argv) {
  const TCommandLine command = ReadCommandLine(argc, argv, stdout, stderr);
  if (!command.Start) return command.Status;

  if (!Application->Initialize()) return 1;
  Application->Title = "Paint Kettle";
  const TOptions& options = command.Options;
  Application->View = {options.Scale, options.FullScreen};
  Application->CreateForm(FormMain);
  FormMain->NoQuit = options.NoQuit;
  FormMain->AnyButtonIsLeft = options.AnyButton;
  if (options.Save) {
    const std::string& folder = options.SaveFolder;
    FormMain->KeepPicturesIn(folder.empty() ? pk::PicturesFolder() + "/Paint Kettle" : folder);
  }
  return Application->Run();
}
