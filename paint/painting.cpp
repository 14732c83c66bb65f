// The painting handlers: strokes, the kettle, the tool and width buttons, the palette, clearing
// and the colouring pages.
#include "paint/painting.h"

#include <algorithm>
#include <utility>

// ---- Freehand strokes ----

// A press starts a stroke where it happens: a pen or finger arrives with no move before it.
void TPainting::AAMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  if (Button != TMouseButton::mbLeft) return;
  History.Commit();
  State.LastX = X;
  State.LastY = Y;
  State.HasLast = true;
}

void TPainting::AAMouseMove(TObject*, TShiftState Shift, int X, int Y) {
  if (!State.HasLast || !(Shift & ssLeft)) {
    State.LastX = X;
    State.LastY = Y;
    State.HasLast = true;
    return;
  }
  if (State.CurrentTool == "kettle") return;
  TCanvas* canvas = AA->Canvas();
  if (State.CurrentTool == "pen") {
    canvas->Pen->Color = PanelPC->Color();
    canvas->Pen->Width = State.LineWidth;
  }
  if (State.CurrentTool == "eraser") {
    canvas->Pen->Color = clWhite;
    canvas->Pen->Width = 50;
  }
  canvas->MoveTo(State.LastX, State.LastY);
  canvas->LineTo(X, Y);
  State.LastX = X;
  State.LastY = Y;
}

// ---- Several touches ----

void TPainting::AATouch(TObject* Sender, std::int64_t Id, TTouchPhase Phase, int X, int Y) {
  if (Phase == TTouchPhase::Down) {
    if (Touches.empty()) History.Commit();
    Touches[Id] = {X, Y};
    return;
  }
  const auto touch = Touches.find(Id);
  if (touch == Touches.end()) return;
  // The touch's own last position stands in for the pointer's while it draws.
  const TPaintingState pointer = State;
  State.LastX = touch->second.X;
  State.LastY = touch->second.Y;
  State.HasLast = true;
  if (Phase == TTouchPhase::Move) AAMouseMove(Sender, ssLeft, X, Y);
  if (Phase == TTouchPhase::Up && X >= 0 && X < AA->Width() && Y >= 0 && Y < AA->Height()) {
    State.LastX = X;
    State.LastY = Y;
    AAClick(Sender);
  }
  touch->second = {State.LastX, State.LastY};
  State = pointer;
  if (Phase != TTouchPhase::Move) Touches.erase(touch);
}

// ---- Undo and redo ----

// Packing a finished change waits until the screen shows it.
void TPainting::AAIdle(bool pressed) {
  if (pressed) return;
  History.Commit();
  ShowUndoButtons();
  if (History.Changes() == changesTold_) return;
  changesTold_ = History.Changes();
  if (OnPictureIdle) OnPictureIdle(AA->Image());
}

bool TPainting::StartFrom(const TBitmap& picture) {
  const TBitmap& area = AA->Image();
  if (picture.Width() != area.Width() || picture.Height() != area.Height()) return false;
  AA->Canvas()->Draw(0, 0, &picture);
  History.Bind(&AA->Image());
  changesTold_ = History.Changes();
  return true;
}

void TPainting::Undo() {
  AA->Invalidate(History.Undo());
  ShowUndoButtons();
}

void TPainting::Redo() {
  AA->Invalidate(History.Redo());
  ShowUndoButtons();
}

void TPainting::ImageUNDOClick(TObject*) {
  Undo();
}

void TPainting::ImageREDOClick(TObject*) {
  Redo();
}

void TPainting::ShowUndoButtons() {
  const int state = (History.CanUndo() ? 1 : 0) | (History.CanRedo() ? 2 : 0);
  if (OnUndoState && std::exchange(undoStateTold_, state) != state) {
    OnUndoState(state & 1, state & 2);
  }
  if (!ImageUNDO) return;
  const TImage* undo = History.CanUndo() ? ImageU2 : ImageU1;
  const TImage* redo = History.CanRedo() ? ImageR2 : ImageR1;
  if (std::exchange(UndoLook, undo) != undo) ImageUNDO->Picture->Assign(undo->Picture);
  if (std::exchange(RedoLook, redo) != redo) ImageREDO->Picture->Assign(redo->Picture);
}

// ---- Kept pictures ----

void TPainting::KeepPicture() {
  if (Keeper && !Uncoloured()) Keeper->Keep(AA->Image());
}

void TPainting::ResumePicture() {
  TBitmap picture;
  if (!Keeper || !Keeper->Resume(picture, AA->Width(), AA->Height())) return;
  StartFrom(picture);
}

bool TPainting::Uncoloured() const {
  const TBitmap& area = AA->Image();
  const std::uint32_t* const begin = area.Pixels();
  const std::uint32_t* const end = begin + std::size_t(area.Width()) * area.Height();
  if (std::all_of(begin, end, [](std::uint32_t c) { return c == clWhite; })) return true;
  for (const TImage* page : Pages) {
    const TBitmap& b = *page->Picture->Bitmap;
    if (b.Width() == area.Width() && b.Height() == area.Height() &&
        std::equal(begin, end, b.Pixels())) {
      return true;
    }
  }
  return false;
}

// ---- The kettle ----

void TPainting::AAClick(TObject*) {
  if (State.CurrentTool != "kettle") return;
  TCanvas* canvas = AA->Canvas();
  const TColor c = canvas->Pixels(State.LastX, State.LastY);
  if (c == clBlack) return;
  canvas->Brush->Color = PanelPC->Color();
  canvas->FloodFill(State.LastX, State.LastY, c, fsSurface);
}

// ---- Tool and width buttons ----

void TPainting::ShowTools(TImage* pen, TImage* eraser, TImage* kettle) {
  ImagePEN->Picture->Assign(pen->Picture);
  ImageERA->Picture->Assign(eraser->Picture);
  ImageZAL->Picture->Assign(kettle->Picture);
}

void TPainting::ShowWidths(TImage* thin, TImage* medium, TImage* thick) {
  ImageL1->Picture->Assign(thin->Picture);
  ImageL2->Picture->Assign(medium->Picture);
  ImageL3->Picture->Assign(thick->Picture);
}

// The width buttons show only while the pencil is the tool, in the order thin, medium, thick.
void TPainting::ShowWidthButtons(bool visible) {
  ImageL1->SetVisible(visible);
  ImageL2->SetVisible(visible);
  ImageL3->SetVisible(visible);
}

void TPainting::ImagePENClick(TObject*) {
  ShowTools(ImageP2, ImageE1, ImageZ1);
  State.CurrentTool = "pen";
  ShowWidthButtons(true);
}

void TPainting::ImageERAClick(TObject*) {
  ShowTools(ImageP1, ImageE2, ImageZ1);
  State.CurrentTool = "eraser";
  ShowWidthButtons(false);
}

void TPainting::ImageZALClick(TObject*) {
  ShowTools(ImageP1, ImageE1, ImageZ2);
  State.CurrentTool = "kettle";
  ShowWidthButtons(false);
}

void TPainting::ImageL1Click(TObject*) {
  ShowWidths(ImageL12, ImageL21, ImageL31);
  State.LineWidth = 2;
}

void TPainting::ImageL2Click(TObject*) {
  ShowWidths(ImageL11, ImageL22, ImageL31);
  State.LineWidth = 5;
}

void TPainting::ImageL3Click(TObject*) {
  ShowWidths(ImageL11, ImageL21, ImageL32);
  State.LineWidth = 10;
}

// ---- Palette and current colour ----

namespace {

// The palette's colour at (x, y); pure black becomes near-black, which the kettle can fill.
TColor PaletteColour(const TImage* palette, int x, int y) {
  const TColor c = palette->Picture->Bitmap->Canvas->Pixels(x, y);
  return c == clBlack ? TColor(0x101010) : c;
}

}  // namespace

// A tap records where it lands, so the click that ends it takes the colour there even when no
// move came before it, as with a pen or a finger.
void TPainting::ImagePALMouseDown(TObject* Sender, TMouseButton Button, TShiftState, int X, int Y) {
  if (Button == TMouseButton::mbLeft) ImagePALMouseMove(Sender, 0, X, Y);
}

void TPainting::ImagePALMouseMove(TObject*, TShiftState Shift, int X, int Y) {
  if (X < 0 || X >= ImagePAL->Width() || Y < 0 || Y >= ImagePAL->Height()) return;
  State.PalX = X;
  State.PalY = Y;
  if (!(Shift & ssLeft)) return;
  PanelPC->SetColor(PaletteColour(ImagePAL, State.PalX, State.PalY));
}

void TPainting::ImagePALClick(TObject*) {
  PanelPC->SetColor(PaletteColour(ImagePAL, State.PalX, State.PalY));
}

// ---- Clearing and colouring pages ----

void TPainting::ImageCLRClick(TObject*) {
  KeepPicture();
  History.Commit();
  TCanvas* canvas = AA->Canvas();
  canvas->Brush->Color = clWhite;
  canvas->FillRect(Rect(0, 0, 700, 500));
}

void TPainting::PutPage(std::size_t page) {
  KeepPicture();
  History.Commit();
  AA->Canvas()->Draw(0, 0, Pages[page]->Picture);
}

void TPainting::Image1Click(TObject*) {
  PutPage(pk::PageNamed("DRAKON"));
}
void TPainting::Image2Click(TObject*) {
  PutPage(pk::PageNamed("MASH"));
}
void TPainting::Image3Click(TObject*) {
  PutPage(pk::PageNamed("BUG"));
}
void TPainting::Image4Click(TObject*) {
  PutPage(pk::PageNamed("BIRD"));
}
void TPainting::Image5Click(TObject*) {
  PutPage(pk::PageNamed("SNAIL"));
}
