#include "app/form_main.h"

#include "assets/page_files.h"
#include "assets/pictures.h"

TFormMain* FormMain = nullptr;

namespace {

// Builds an image control of the layout holding its picture, which it takes: each picture is
// held once, by one control.
TImage* MakeImage(TFormMain* form, TWinControl* parent, const char* name, int left, int top,
                  int width, int height, bool visible, TBitmap* picture = nullptr) {
  TImage* image = form->Make<TImage>(parent, name);
  image->SetBounds(left, top, width, height);
  image->SetVisible(visible);
  if (picture) image->Picture->Take(*picture);
  return image;
}

TPanel* MakePanel(TFormMain* form, const char* name, int left, int top, int width, int height,
                  TColor color, TBevelCut outer, TBevelCut inner, int bevelWidth) {
  TPanel* panel = form->Make<TPanel>(form, name);
  panel->SetBounds(left, top, width, height);
  panel->SetColor(color);
  panel->BevelOuter = outer;
  panel->BevelInner = inner;
  panel->BevelWidth = bevelWidth;
  return panel;
}

}  // namespace

TFormMain::TFormMain() {
  using pk::Pic;
  Name = "FormMain";
  Caption = "FormMain";
  Color = 13685461;           // 0xD0D2D5
  SetBounds(0, 0, 799, 599);  // the stored client size; the desktop centres the window
  pk::PictureSet pictures;
  pk::BuildPictures(pictures);
  auto P = [&pictures](Pic p) { return &pictures[std::size_t(p)]; };
  Icon.Take(*P(Pic::Icon32));

  // Each handler is called on the part of the window that declares it (the window itself or
  // its painting), so the call needs no conversion of the member pointer.
  auto click = [this]<class C>(void (C::*handler)(TObject*)) {
    C* self = this;
    return [self, handler](TObject* sender) { (self->*handler)(sender); };
  };
  auto move = [this]<class C>(void (C::*handler)(TObject*, TShiftState, int, int)) {
    C* self = this;
    return [self, handler](TObject* sender, TShiftState shift, int x, int y) {
      (self->*handler)(sender, shift, x, y);
    };
  };

  ImagePEN = MakeImage(this, this, "ImagePEN", 9, 30, 70, 70, true);
  ImagePEN->OnClick = click(&TFormMain::ImagePENClick);
  ImageERA = MakeImage(this, this, "ImageERA", 9, 100, 70, 70, true);
  ImageERA->OnClick = click(&TFormMain::ImageERAClick);
  ImageP1 = MakeImage(this, this, "ImageP1", 446, 39, 70, 70, false, P(Pic::PenUp));
  ImageP2 = MakeImage(this, this, "ImageP2", 518, 39, 70, 70, false, P(Pic::PenDown));
  ImageE1 = MakeImage(this, this, "ImageE1", 446, 111, 70, 70, false, P(Pic::EraserUp));
  ImageE2 = MakeImage(this, this, "ImageE2", 518, 111, 70, 70, false, P(Pic::EraserDown));
  ImageZAL = MakeImage(this, this, "ImageZAL", 9, 170, 70, 70, true);
  ImageZAL->OnClick = click(&TFormMain::ImageZALClick);
  ImageZ1 = MakeImage(this, this, "ImageZ1", 446, 183, 70, 70, false, P(Pic::KettleUp));
  ImageZ2 = MakeImage(this, this, "ImageZ2", 518, 183, 70, 70, false, P(Pic::KettleDown));
  ImageL1 = MakeImage(this, this, "ImageL1", 9, 242, 70, 30, true);
  ImageL1->OnClick = click(&TFormMain::ImageL1Click);
  ImageL2 = MakeImage(this, this, "ImageL2", 9, 272, 70, 30, true);
  ImageL2->OnClick = click(&TFormMain::ImageL2Click);
  ImageL3 = MakeImage(this, this, "ImageL3", 9, 302, 70, 30, true);
  ImageL3->OnClick = click(&TFormMain::ImageL3Click);
  ImageL11 = MakeImage(this, this, "ImageL11", 446, 264, 70, 30, false, P(Pic::ThinUp));
  ImageL21 = MakeImage(this, this, "ImageL21", 446, 296, 70, 30, false, P(Pic::MediumUp));
  ImageL31 = MakeImage(this, this, "ImageL31", 446, 328, 70, 30, false, P(Pic::ThickUp));
  ImageL12 = MakeImage(this, this, "ImageL12", 518, 264, 70, 30, false, P(Pic::ThinDown));
  ImageL22 = MakeImage(this, this, "ImageL22", 518, 296, 70, 30, false, P(Pic::MediumDown));
  ImageL32 = MakeImage(this, this, "ImageL32", 518, 328, 70, 30, false, P(Pic::ThickDown));
  ImagePAL = MakeImage(this, this, "ImagePAL", 9, 334, 70, 200, true, P(Pic::Palette));
  ImagePAL->OnClick = click(&TFormMain::ImagePALClick);
  ImagePAL->OnMouseMove = move(&TFormMain::ImagePALMouseMove);
  ImagePAL->OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x,
                                 int y) { ImagePALMouseDown(sender, button, shift, x, y); };
  // The pages' holders, one under the other, never shown.
  for (std::size_t i = 0; i < pk::kPageCount; ++i) {
    Pages[i] = MakeImage(this, this, pk::kPages[i].holder, 600, 40 + 40 * int(i), 177, 33, false,
                         P(pk::PagePic(i)));
  }
  Image6 = MakeImage(this, this, "Image6", 6, 5, 786, 22, true, P(Pic::Title));
  Image7 = MakeImage(this, this, "Image7", 568, 539, 224, 54, true, P(Pic::Info));

  PanelAA = MakePanel(this, "PanelAA", 88, 30, 178, 161, clWhite, bvLowered, bvRaised, 1);
  AA = Make<TPaintBox>(PanelAA, "AA");
  AA->SetBounds(2, 2, 119, 103);
  AA->OnClick = click(&TFormMain::AAClick);
  AA->OnMouseMove = move(&TFormMain::AAMouseMove);
  AA->OnMouseDown = [this](TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
    AAMouseDown(sender, button, shift, x, y);
  };
  AA->OnChange = [this](const TRect& r) { History.Track(r); };
  AA->OnTouch = [this](TObject* sender, std::int64_t id, TTouchPhase phase, int x, int y) {
    AATouch(sender, id, phase, x, y);
  };
  History.Bind(&AA->Image());
  PanelPC = MakePanel(this, "PanelPC", 9, 539, 70, 54, clNavy, bvLowered, bvRaised, 2);

  Panel1 = MakePanel(this, "Panel1", 88, 539, 74, 54, clBlack, bvNone, bvNone, 1);
  ImageCLR = MakeImage(this, Panel1, "ImageCLR", 2, 2, 70, 50, true, P(Pic::Blank));
  ImageCLR->OnClick = click(&TFormMain::ImageCLRClick);
  // Each page's thumbnail after it, 80 pixels apart; a click puts its page down.
  for (std::size_t i = 0; i < pk::kPageCount; ++i) {
    ThumbnailPanels[i] = MakePanel(this, pk::kPages[i].panel, 168 + 80 * int(i), 539, 74, 54,
                                   clBlack, bvNone, bvNone, 1);
    Thumbnails[i] = MakeImage(this, ThumbnailPanels[i], pk::kPages[i].thumbnail, 2, 2, 70, 50, true,
                              P(pk::ThumbPic(i)));
    Thumbnails[i]->OnClick = [this, i](TObject*) { PutPage(i); };
  }

  // The buttons start as the pencil's and width five's handlers make them.
  ShowTools(ImageP2, ImageE1, ImageZ1);
  ShowWidths(ImageL11, ImageL22, ImageL31);

  OnCreate = click(&TFormMain::FormCreate);
  OnShow = click(&TFormMain::FormShow);
  OnPaint = click(&TFormMain::FormPaint);
  OnClose = click(&TFormMain::FormClose);
  OnIdle = [this](TObject*) { AAIdle(Pressing()); };
  // A sticky press is held only by a stroke: the kettle fills at a click, as without it.
  HoldsPress = [this](const TControl* c) { return c == AA && State.CurrentTool != "kettle"; };
  OnKeyDown = [this](TObject* sender, WORD& key, TShiftState shift) {
    FormKeyDown(sender, key, shift);
  };
}

TFormMain::~TFormMain() {
  if (FormMain == this) FormMain = nullptr;
}

void TFormMain::FormCreate(TObject*) {
  State.CurrentTool = "pen";
  State.LineWidth = 5;
  SetWidth(800);
  SetHeight(600);
}

void TFormMain::FormShow(TObject*) {
  PanelAA->SetWidth(704);
  PanelAA->SetHeight(504);
  AA->SetWidth(700);
  AA->SetHeight(500);
  if (StartPicture.Width() > 0) {
    StartFrom(StartPicture);
    StartPicture.SetSize(0, 0);
  }
  if (Resume) {
    Resume = false;
    ResumePicture();
  }
}

void TFormMain::UsePagesFrom(const std::string& folder, std::FILE* err) {
  std::array<TBitmap*, pk::kPageCount> pages, thumbs;
  for (std::size_t i = 0; i < pk::kPageCount; ++i) {
    pages[i] = Pages[i]->Picture->Bitmap;
    thumbs[i] = Thumbnails[i]->Picture->Bitmap;
  }
  pk::LoadPages(folder, pages.data(), thumbs.data(), pk::kPageCount, err);
  for (TImage* thumb : Thumbnails) thumb->Invalidate();
}

void TFormMain::FormPaint(TObject*) {
  drawborder();
}

void TFormMain::drawborder() {
  TCanvas* canvas = Canvas();
  canvas->Pen->Color = clBlack;
  canvas->Pen->Width = 2;
  canvas->MoveTo(0, 1);
  canvas->LineTo(799, 1);
  canvas->LineTo(799, 599);
  canvas->LineTo(1, 599);
  canvas->LineTo(1, 0);
}

// Escape quits, with or without Shift, Ctrl or Alt; with NoQuit only Shift+Ctrl+Escape does.
// With Ctrl alone: Z undoes, Y or Shift+Z redoes, S keeps the picture when pictures are kept.
// Every other key does nothing.
void TFormMain::FormKeyDown(TObject*, WORD& Key, TShiftState Shift) {
  const TShiftState locked = ssShift | ssCtrl;
  if (Key == VK_ESCAPE && (!NoQuit || (Shift & locked) == locked)) Close();
  if ((Shift & (ssCtrl | ssAlt)) != ssCtrl) return;
  if (Key == 'Z' && !(Shift & ssShift)) Undo();
  if (Key == 'Y' || (Key == 'Z' && (Shift & ssShift))) Redo();
  if (Key == 'S') KeepPicture();
}

// However the program ends (Escape, the window's close, a request to stop), the drawing is kept
// first, and the program waits for it to be written. A change still in progress ends as at an
// idle moment.
void TFormMain::FormClose(TObject*) {
  AAIdle(false);
  KeepPicture();
  if (Keeper) Keeper->Wait();
}

void TFormMain::PutUndoButtons(bool put) {
  if (ImageUNDO || !put) {
    if (!ImageUNDO) return;
    ImageUNDO->SetVisible(put);
    ImageREDO->SetVisible(put);
    Image7->SetVisible(!put);
    return;
  }
  TBitmap looks[4];
  pk::MakeUndoButton(looks[0], false, true);
  pk::MakeUndoButton(looks[1], false, false);
  pk::MakeUndoButton(looks[2], true, true);
  pk::MakeUndoButton(looks[3], true, false);
  const int w = pk::kUndoWidth, h = pk::kUndoHeight;
  ImageU1 = MakeImage(this, this, "ImageU1", 568, 539, w, h, false, &looks[0]);
  ImageU2 = MakeImage(this, this, "ImageU2", 568, 539, w, h, false, &looks[1]);
  ImageR1 = MakeImage(this, this, "ImageR1", 682, 539, w, h, false, &looks[2]);
  ImageR2 = MakeImage(this, this, "ImageR2", 682, 539, w, h, false, &looks[3]);
  ImageUNDO = MakeImage(this, this, "ImageUNDO", 568, 539, w, h, true);
  ImageUNDO->OnClick = [this](TObject* sender) { ImageUNDOClick(sender); };
  ImageREDO = MakeImage(this, this, "ImageREDO", 682, 539, w, h, true);
  ImageREDO->OnClick = [this](TObject* sender) { ImageREDOClick(sender); };
  Image7->SetVisible(false);
  ShowUndoButtons();
}

void TFormMain::KeepPicturesIn(const std::string& folder) {
  Keeper = std::make_unique<TKeeper>(folder, stderr);
  TimerKEEP = std::make_unique<TTimer>(this);
  TimerKEEP->Interval = kKeepInterval;
  TimerKEEP->OnTimer = [this](TObject*) { KeepPicture(); };
  TimerKEEP->SetEnabled(true);
}
