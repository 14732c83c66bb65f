// The painting: its state, its handlers and the controls they read and change. The window
// (app/form_main.h) derives from it, makes those controls and wires the handlers to them;
// nothing here knows the window.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "assets/pages.h"
#include "paint/history.h"
#include "paint/keeper.h"
#include "paint/painting_state.h"
#include "platform/controls.h"

class TPainting {
 public:
  // The controls the handlers touch, made by the window.
  TImage* ImagePEN = nullptr;  // the tool buttons
  TImage* ImageERA = nullptr;
  TImage* ImageZAL = nullptr;
  TImage* ImageP1 = nullptr;  // the tools' looks, unselected (1) and selected (2)
  TImage* ImageP2 = nullptr;
  TImage* ImageE1 = nullptr;
  TImage* ImageE2 = nullptr;
  TImage* ImageZ1 = nullptr;
  TImage* ImageZ2 = nullptr;
  TImage* ImageL1 = nullptr;  // the width buttons
  TImage* ImageL2 = nullptr;
  TImage* ImageL3 = nullptr;
  TImage* ImageL11 = nullptr;  // the widths' looks, unselected (x1) and selected (x2)
  TImage* ImageL21 = nullptr;
  TImage* ImageL31 = nullptr;
  TImage* ImageL12 = nullptr;
  TImage* ImageL22 = nullptr;
  TImage* ImageL32 = nullptr;
  TImage* ImagePAL = nullptr;  // the palette
  // The colouring pages' hidden holders, in the order of pk::kPages, and the first five by name.
  std::array<TImage*, pk::kPageCount> Pages{};
  TImage*& DRAKON = Pages[pk::PageNamed("DRAKON")];
  TImage*& MASH = Pages[pk::PageNamed("MASH")];
  TImage*& BUG = Pages[pk::PageNamed("BUG")];
  TImage*& BIRD = Pages[pk::PageNamed("BIRD")];
  TImage*& SNAIL = Pages[pk::PageNamed("SNAIL")];
  TPaintBox* AA = nullptr;    // the drawing area
  TPanel* PanelPC = nullptr;  // the swatch: its colour is the current colour
  // The undo and redo buttons, where the window has them, and their looks: greyed (1) when
  // there is nothing to undo or redo, and plain (2).
  TImage* ImageUNDO = nullptr;
  TImage* ImageREDO = nullptr;
  TImage* ImageU1 = nullptr;
  TImage* ImageU2 = nullptr;
  TImage* ImageR1 = nullptr;
  TImage* ImageR2 = nullptr;

  TPaintingState State;
  // What the drawing area can undo and redo: the window binds it to the area's picture and tells
  // it of every change. A change ends once the screen shows it and no press is held (AAIdle),
  // and at the latest where the next one starts (a press on the area, a clearing, a page) or
  // where it is undone.
  THistory History;
  // Where pictures are kept: none unless the program was asked to keep them.
  std::unique_ptr<TKeeper> Keeper;
  // Told of the drawing area's picture once the window is idle after it changed (a stroke, a
  // fill, a clearing, a page, an undo or a redo), once for each such idle moment: the browser
  // keeps the drawing so.
  std::function<void(const TBitmap&)> OnPictureIdle;
  // Told whenever what can be undone or redone changes, and once at the first idle moment: for
  // undo and redo buttons outside the window (the browser page's, beside the frame).
  std::function<void(bool canUndo, bool canRedo)> OnUndoState;

  // Strokes and the kettle (the drawing area).
  void AAMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void AAMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void AAClick(TObject* Sender);
  // Several touches at once: each draws a stroke of its own with the tool, width and colour, from
  // its own last position; with the kettle a tap fills where it lifts. The strokes of touches
  // that overlap in time are one change for undo.
  void AATouch(TObject* Sender, std::int64_t Id, TTouchPhase Phase, int X, int Y);
  // Undo and redo of the drawing area (Ctrl+Z; Ctrl+Y or Ctrl+Shift+Z). A change is one stroke
  // from press to release, one fill, one clearing or one page put down.
  void Undo();
  void Redo();
  void ImageUNDOClick(TObject* Sender);
  void ImageREDOClick(TObject* Sender);
  // The window has nothing else to do; `pressed` tells whether a press (a stroke) is held.
  void AAIdle(bool pressed);
  // Puts `picture` in the drawing area as the picture that undo goes back to, when it is the
  // area's size; otherwise leaves the area as it is. Returns whether it did.
  bool StartFrom(const TBitmap& picture);
  // Keeps the drawing as a picture file (with a keeper), unless it is blank, a page nobody has
  // coloured, or the same as the last one kept.
  void KeepPicture();
  // Puts back the newest picture this machine kept (with a keeper) into the drawing area, where
  // undo then starts.
  void ResumePicture();
  // Tools and widths.
  void ImagePENClick(TObject* Sender);
  void ImageERAClick(TObject* Sender);
  void ImageZALClick(TObject* Sender);
  void ImageL1Click(TObject* Sender);
  void ImageL2Click(TObject* Sender);
  void ImageL3Click(TObject* Sender);
  // The palette.
  void ImagePALMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ImagePALMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void ImagePALClick(TObject* Sender);
  // Clearing and the colouring pages. A page's thumbnail puts down its page (PutPage); the
  // first five thumbnails' handlers by name.
  void ImageCLRClick(TObject* Sender);
  void PutPage(std::size_t page);
  void Image1Click(TObject* Sender);
  void Image2Click(TObject* Sender);
  void Image3Click(TObject* Sender);
  void Image4Click(TObject* Sender);
  void Image5Click(TObject* Sender);

 protected:
  // The tool and width buttons take the looks of the given holders.
  void ShowTools(TImage* pen, TImage* eraser, TImage* kettle);
  void ShowWidths(TImage* thin, TImage* medium, TImage* thick);
  // The undo and redo buttons, where there are any, greyed when there is nothing to do.
  void ShowUndoButtons();

 private:
  void ShowWidthButtons(bool visible);
  // True when the drawing area is all white or shows a page just as it was put down.
  bool Uncoloured() const;

  std::uint64_t changesTold_ = 0;  // History.Changes() when OnPictureIdle was last told
  // The last position of each touch on the drawing area.
  std::map<std::int64_t, TPoint> Touches;
  // The looks the undo and redo buttons have now.
  const TImage* UndoLook = nullptr;
  const TImage* RedoLook = nullptr;
  int undoStateTold_ = -1;  // what OnUndoState was last told: can undo (1) and redo (2)
};
