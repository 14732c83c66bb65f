// Which control receives each pointer event: the topmost showing one under the pointer, the
// pressed one for every move until the release, clicks only for a left press and release inside.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controls.h"

namespace {

// A window with a picture, a panel lying over part of it with a picture inside, a hidden picture,
// a paint box and a picture between the first and the box, touching both, each writing what it
// receives into a log.
struct Window {
  // The handlers set in Add capture this Window's address, so a Window has to stay where it was
  // built: copied or moved, its controls would go on writing into the old log.
  TForm form;
  TImage* image;
  TPanel* panel;
  TImage* inner;
  TImage* hidden;
  TPaintBox* box;
  TImage* next;
  std::vector<std::string> log;

  // Bounds are relative to the parent, so inner covers x 60 to 79 and y 10 to 29 of the window.
  // The picture next starts at x 100, where image ends, and ends at x 150, where box starts; the
  // cases on neighbours depend on these shared edges.
  Window() {
    form.SetBounds(0, 0, 200, 100);
    image = Add(form.Make<TImage>(&form, "image"), 0, 0, 100, 100);
    // Made without Add, the panel has no handlers and logs nothing. An event it takes shows only
    // as the missing entry of the picture beneath it.
    panel = form.Make<TPanel>(&form, "panel");
    panel->SetBounds(50, 0, 60, 50);
    inner = Add(form.Make<TImage>(panel, "inner"), 10, 10, 20, 20);
    hidden = Add(form.Make<TImage>(&form, "hidden"), 150, 0, 50, 50);
    // It keeps its handlers, so an empty log proves that no event reached it, not that nobody was
    // listening.
    hidden->SetVisible(false);
    box = Add(form.Make<TPaintBox>(&form, "box"), 150, 50, 50, 50);
    next = Add(form.Make<TImage>(&form, "next"), 100, 50, 50, 50);
  }
  // Gives a control its place and its logging handlers. A move is logged in the coordinates the
  // control receives, with " L" added while the shift state holds the left button.
  template <class T>
  T* Add(T* c, int l, int t, int w, int h) {
    c->SetBounds(l, t, w, h);
    c->OnClick = [this, c](TObject*) { log.push_back(c->Name + " click"); };
    c->OnMouseMove = [this, c](TObject*, TShiftState s, int x, int y) {
      log.push_back(c->Name + " move " + std::to_string(x) + "," + std::to_string(y) +
                    (s & ssLeft ? " L" : ""));
    };
    return c;
  }
};

// One step of a sequence, in window coordinates, while the log holds each control's own.
struct Event {
  char kind;  // d: left press, D: left press within the double-click time of the one before,
              // u: left release,
              // r/R: right press/release, m: move (button state from the presses)
  int x, y;
};

struct Case {
  const char* name;
  std::vector<Event> events;
  std::vector<std::string> log;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of Case;
// failures then print the name and not the raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class Dispatch : public ::testing::TestWithParam<Case> {};

TEST_P(Dispatch, DeliversToTheRightControl) {
  // A fresh window for each case, so that no earlier press can count as the first half of a double
  // click.
  Window w;
  // The buttons down so far. A press adds its bit before the call and a release removes it before
  // the call, so MouseUp gets a state without the button going up.
  TShiftState held = 0;
  for (const Event& e : GetParam().events) {
    switch (e.kind) {
      case 'd':
        held |= ssLeft;
        w.form.MouseDown(TMouseButton::mbLeft, held, e.x, e.y);
        break;
      case 'D':
        held |= ssLeft;
        // ssDouble goes with this one call and is not kept in held, so later moves and releases
        // don't carry it.
        w.form.MouseDown(TMouseButton::mbLeft, held | ssDouble, e.x, e.y);
        break;
      case 'u':
        held &= ~ssLeft;
        w.form.MouseUp(TMouseButton::mbLeft, held, e.x, e.y);
        break;
      case 'r':
        held |= ssRight;
        w.form.MouseDown(TMouseButton::mbRight, held, e.x, e.y);
        break;
      case 'R':
        held &= ~ssRight;
        w.form.MouseUp(TMouseButton::mbRight, held, e.x, e.y);
        break;
      case 'm':
        w.form.MouseMove(held, e.x, e.y);
        break;
    }
  }
  // The whole log is compared, so an extra, missing or reordered entry fails the case.
  EXPECT_EQ(w.log, GetParam().log);
}

// Each name becomes part of a test's name, so it must be unique and made of letters, digits or
// underscores. In PressedControlGetsEveryMove the box at (150, 50) holds the pointer, so window
// (10, 10) arrives as (-140, -40).
INSTANTIATE_TEST_SUITE_P(
    Sequences, Dispatch,
    ::testing::Values(
        Case{"MoveOverPicture", {{'m', 20, 30}}, {"image move 20,30"}},
        Case{"PanelLiesAbovePicture", {{'m', 55, 5}}, {}},
        Case{"ChildOfPanelInItsCoordinates", {{'m', 65, 15}}, {"inner move 5,5"}},
        Case{"HiddenGetsNothing", {{'m', 160, 10}, {'d', 160, 10}, {'u', 160, 10}}, {}},
        Case{"Click", {{'d', 10, 10}, {'u', 12, 12}}, {"image click"}},
        Case{"ClickOnPanelChild", {{'d', 65, 15}, {'u', 65, 15}}, {"inner click"}},
        Case{"ReleaseOutsideIsNoClick", {{'d', 10, 10}, {'u', 170, 70}}, {}},
        Case{"PressedControlGetsEveryMove",
             {{'d', 160, 60}, {'m', 10, 10}, {'m', -500, 900}, {'u', 165, 65}},
             {"box move -140,-40 L", "box move -650,850 L", "box click"}},
        Case{"LeavingAndComingBackStillClicks",
             {{'d', 10, 10}, {'m', 300, 10}, {'m', 10, 10}, {'u', 10, 10}},
             {"image move 300,10 L", "image move 10,10 L", "image click"}},
        Case{"DoubleClickIsOneClick",
             {{'d', 10, 10}, {'u', 10, 10}, {'D', 10, 10}, {'u', 10, 10}},
             {"image click"}},
        // A double click needs both presses within 2 pixels each way on the same control.
        Case{"DoubleClickTwoPixelsOffEachWay",
             {{'d', 10, 10}, {'u', 10, 10}, {'D', 12, 8}, {'u', 12, 8}},
             {"image click"}},
        Case{"QuickPressThreePixelsOffClicksAgain",
             {{'d', 10, 10},
              {'u', 10, 10},
              {'D', 13, 10},
              {'u', 13, 10},
              {'D', 10, 7},
              {'u', 10, 7}},
             {"image click", "image click", "image click"}},
        Case{"QuickPressOnTheNeighbourClicksIt",
             {{'d', 99, 60}, {'u', 99, 60}, {'D', 100, 60}, {'u', 100, 60}},
             {"image click", "next click"}},
        Case{"QuickPressesOnNeighboursFarApartClickEach",
             {{'d', 75, 75},
              {'u', 75, 75},
              {'D', 125, 75},
              {'u', 125, 75},
              {'D', 175, 75},
              {'u', 175, 75}},
             {"image click", "next click", "box click"}},
        Case{"ThenADoubleClickOnTheNeighbour",
             {{'d', 99, 60},
              {'u', 99, 60},
              {'D', 100, 60},
              {'u', 100, 60},
              {'D', 101, 61},
              {'u', 101, 61}},
             {"image click", "next click"}},
        Case{"AThirdQuickPressStartsAgain",
             {{'d', 10, 10},
              {'u', 10, 10},
              {'D', 10, 10},
              {'u', 10, 10},
              {'D', 10, 10},
              {'u', 10, 10},
              {'D', 10, 10},
              {'u', 10, 10}},
             {"image click", "image click"}},
        Case{"RightButtonGivesNoClickAndNoCapture",
             {{'r', 10, 10}, {'m', 160, 60}, {'R', 160, 60}},
             {"box move 10,10"}},
        Case{"ReleaseWithoutPressIsIgnored", {{'u', 10, 10}, {'R', 10, 10}}, {}},
        Case{"PressOnPanelCapturesThePanel", {{'d', 100, 40}, {'m', 10, 10}, {'u', 100, 40}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The release falls within the picture's bounds, so only its being hidden can hold back the click.
TEST(Dispatch, ControlHiddenWhilePressedGetsNoClick) {
  Window w;
  w.form.MouseDown(TMouseButton::mbLeft, ssLeft, 10, 10);
  w.image->SetVisible(false);
  w.form.MouseUp(TMouseButton::mbLeft, 0, 10, 10);
  EXPECT_TRUE(w.log.empty());
}

TEST(Dispatch, KeysGoToTheWindow) {
  Window w;
  std::vector<WORD> keys;
  // The key comes by reference, as the handler's type demands; the test copies it and leaves it
  // unchanged.
  w.form.OnKeyDown = [&](TObject*, WORD& key, TShiftState) { keys.push_back(key); };
  w.form.KeyDown(VK_ESCAPE, ssShift);
  w.form.KeyDown('A', 0);
  EXPECT_EQ(keys, (std::vector<WORD>{VK_ESCAPE, 'A'}));
}

}  // namespace
