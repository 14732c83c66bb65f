// The program's one window: its layout, its own handlers, and the painting it derives from.
#pragma once

#include <array>
#include <cstdio>
#include <memory>
#include <string>

#include "paint/painting.h"
#include "platform/controls.h"

class TFormMain : public TForm, public TPainting {
 public:
  TFormMain();
  ~TFormMain() override;

  // The controls of the layout that the painting does not touch (paint/painting.h has the
  // others).
  TImage* Image6;  // the title
  TImage* Image7;  // the information picture
  TPanel* PanelAA;
  TPanel* Panel1;  // the blank thumbnail in its panel
  TImage* ImageCLR;
  // The pages' thumbnails and their panels, in the order of pk::kPages, and the first five by
  // name.
  std::array<TImage*, pk::kPageCount> Thumbnails{};
  std::array<TPanel*, pk::kPageCount> ThumbnailPanels{};
  TImage*& Image1 = Thumbnails[pk::PageNamed("Image1")];
  TImage*& Image2 = Thumbnails[pk::PageNamed("Image2")];
  TImage*& Image3 = Thumbnails[pk::PageNamed("Image3")];
  TImage*& Image4 = Thumbnails[pk::PageNamed("Image4")];
  TImage*& Image5 = Thumbnails[pk::PageNamed("Image5")];
  TPanel*& Panel3 = ThumbnailPanels[pk::PageNamed("Panel3")];
  TPanel*& Panel4 = ThumbnailPanels[pk::PageNamed("Panel4")];
  TPanel*& Panel5 = ThumbnailPanels[pk::PageNamed("Panel5")];
  TPanel*& Panel6 = ThumbnailPanels[pk::PageNamed("Panel6")];
  TPanel*& Panel7 = ThumbnailPanels[pk::PageNamed("Panel7")];

  // When set, Escape alone does not close the window; Shift+Ctrl+Escape does.
  bool NoQuit = false;
  // The picture the drawing area starts with when the window is shown, instead of a blank one,
  // if it is the area's size (the drawing the browser kept). Undo goes back to it, not further.
  TBitmap StartPicture;

  // The window's own handlers (app/form_main.cpp).
  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormPaint(TObject* Sender);
  void FormKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void FormClose(TObject* Sender);

  // Puts the undo and redo buttons in place of the information picture Image7, which goes; or
  // takes them away again, and Image7 comes back.
  void PutUndoButtons(bool put = true);
  // Puts the PNG files of `folder` in the pages' places (assets/page_files.h); complaints go to
  // `err`.
  void UsePagesFrom(const std::string& folder, std::FILE* err);
  // When set (with a keeper), the window puts back the newest picture kept when it first shows.
  bool Resume = false;

  // Keeps the pictures in `folder`: before a clearing or a page, every two minutes while the
  // drawing changes, with Ctrl+S and when the program ends.
  void KeepPicturesIn(const std::string& folder);
  static constexpr int kKeepInterval = 2 * 60 * 1000;  // milliseconds
  std::unique_ptr<TTimer> TimerKEEP;
  void drawborder();
};

// The main window, set by the application when it makes it; null once that window is gone.
extern TFormMain* FormMain;
