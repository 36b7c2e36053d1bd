// The gesture detector on scripted pointer frames: drags, taps and pinches inside its area, and the
// gestures its area cuts short.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/ui.h"
#include "support/test_support.h"
#include "ui/GestureDetector.h"

namespace {

using eng::TouchPhase;

// The id carries a finger from frame to frame: the tables repeat it with a new place and phase,
// and drop it once it has ended.
struct Finger {
  int id;
  eng::Vec2 at;
  TouchPhase phase;
};

/// One frame of input: the mouse (held or not, where) or the fingers that reported this frame.
struct Frame {
  bool mouse = false;
  eng::Vec2 at;
  // Play reads either these or the mouse fields, depending on its touchScreen flag, so the other
  // half of a frame stays at its defaults.
  std::vector<Finger> fingers;
};

Frame Mouse(bool held, float x, float y) { return {held, {x, y}, {}}; }
Frame Fingers(std::vector<Finger> fingers) { return {false, {}, std::move(fingers)}; }

struct Case {
  const char* name;
  std::vector<Frame> frames;
  // Each event is written as its name, its value and "; ", so the expected text ends in a space
  // too.
  const char* events;  // what the subscribers heard, in order
};

/// Runs the frames through a detector whose area is 400 x 300 pixels at the bottom-left corner,
/// every event subscribed, and lists what was raised.
std::string Play(const std::vector<Frame>& frames, bool touchScreen) {
  eng::Input input;
  // The mouse stands in for a finger in the mouse cases and is kept out of the touch cases, where
  // only scripted fingers may count.
  input.SetMouseAsTouch(!touchScreen);
  Zev::GestureDetector detector;
  std::ostringstream heard;
  // A stream prints whole floats without decimals, so 10 pixels reads "10"; the cases keep to
  // whole pixels for that reason.
  auto vec = [&](const char* what, eng::Vec2 d) { heard << what << ' ' << d.x << ',' << d.y << "; "; };
  // Declared after the detector and the stream, so the subscriptions are dropped before the things
  // their callbacks write to.
  eng::SubscriptionSet held;
  held += detector.onMove.Connect([&](eng::Vec2 d) { vec("move", d); });
  held += detector.onSwipe.Connect([&](eng::Vec2 d) { vec("swipe", d); });
  held += detector.onZoom.Connect([&](float d) { heard << "zoom " << d << "; "; });
  const eng::Rect area{0, 0, 400, 300};
  for (const Frame& f : frames) {
    input.BeginFrame();
    if (touchScreen) {
      for (const Finger& finger : f.fingers) input.SetTouch({finger.id, finger.at, {}, finger.phase});
    } else {
      input.SetMousePosition(f.at);
      input.SetMouseButton(eng::MouseButton::Left, f.mouse);
    }
    // One Track per frame, after that frame's input is in place: the detector compares this frame
    // with the one before, so a skipped or doubled call would change the distances.
    detector.Track(input, &area);
  }
  return heard.str();
}

// In the drag, x goes 100, 110, 130, 140: the press reports 0, the held frames 10 and 20, and the
// release turns the last 10 into a swipe instead of a move. In the leaving case 390 is still
// inside the 400 pixel width and gives 290, while 450 is outside and ends the gesture silently.
TEST(GestureDetector, MouseGestures) {
  const Case cases[] = {
      {"one finger drag: a move each frame held, the last frame's movement as the swipe",
       {Mouse(true, 100, 100), Mouse(true, 110, 100), Mouse(true, 130, 95), Mouse(false, 140, 95)},
       "move 0,0; move 10,0; move 20,-5; swipe 10,0; "},
      {"a tap", {Mouse(true, 50, 50), Mouse(false, 50, 50)}, "move 0,0; swipe 0,0; "},
      {"a press outside the area starts nothing, even dragged in and let go there",
       {Mouse(true, 500, 100), Mouse(true, 300, 100), Mouse(true, 250, 100), Mouse(false, 250, 100)}, ""},
      {"leaving the area ends the gesture without a swipe",
       {Mouse(true, 100, 100), Mouse(true, 390, 100), Mouse(true, 450, 100), Mouse(false, 450, 100)},
       "move 0,0; move 290,0; "},
      {"coming back while still held does not resume it",
       {Mouse(true, 100, 100), Mouse(true, 450, 100), Mouse(true, 100, 100), Mouse(false, 100, 100)}, "move 0,0; "},
      {"no press: nothing", {Mouse(false, 100, 100), Mouse(false, 120, 100)}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Play(c.frames, false), c.events) << c.name;
}

// In the pinch the spacing goes 100, 60, 80, which gives zooms of 0, 40 and -20. When one of two
// fingers ends, that same frame already counts as a drag of the other: 100 to 120 is a move of 20,
// not a zoom.
TEST(GestureDetector, TouchGestures) {
  const Case cases[] = {
      {"two fingers: the spacing lost each frame is the zoom (pinching positive, spreading negative)",
       {Fingers({{0, {100, 100}, TouchPhase::Began}, {1, {200, 100}, TouchPhase::Began}}),
        Fingers({{0, {120, 100}, TouchPhase::Moved}, {1, {180, 100}, TouchPhase::Moved}}),
        Fingers({{0, {110, 100}, TouchPhase::Moved}, {1, {190, 100}, TouchPhase::Moved}})},
       "zoom 0; zoom 40; zoom -20; "},
      {"a finger lifted mid-pinch: the one left drags, and lifting it swipes",
       {Fingers({{0, {100, 100}, TouchPhase::Began}, {1, {200, 100}, TouchPhase::Began}}),
        Fingers({{0, {120, 100}, TouchPhase::Moved}, {1, {180, 100}, TouchPhase::Ended}}),
        Fingers({{0, {130, 100}, TouchPhase::Moved}}),
        Fingers({{0, {135, 100}, TouchPhase::Ended}})},
       "zoom 0; move 20,0; move 10,0; swipe 5,0; "},
      {"one finger drags like the mouse",
       {Fingers({{0, {10, 10}, TouchPhase::Began}}), Fingers({{0, {15, 30}, TouchPhase::Moved}}),
        Fingers({{0, {15, 30}, TouchPhase::Ended}})},
       "move 0,0; move 5,20; swipe 0,0; "},
  };
  for (const Case& c : cases) EXPECT_EQ(Play(c.frames, true), c.events) << c.name;
}

// With nobody on onZoom, two fingers must still produce moves. The second frame reports finger 0
// alone, and the move is its own 4,3; an average over both fingers would be 2,1.5.
TEST(GestureDetector, WithoutAZoomListenerTwoFingersMove) {
  eng::Input input;
  input.SetMouseAsTouch(false);
  Zev::GestureDetector detector;
  std::vector<eng::Vec2> moves;
  eng::Subscription s = detector.onMove.Connect([&](eng::Vec2 d) { moves.push_back(d); });
  input.BeginFrame();
  input.SetTouch({0, {100, 100}, {}, TouchPhase::Began});
  input.SetTouch({1, {200, 100}, {}, TouchPhase::Began});
  detector.Track(input, nullptr);
  input.BeginFrame();
  input.SetTouch({0, {104, 103}, {}, TouchPhase::Moved});
  detector.Track(input, nullptr);
  // Stops before moves[1] is read if a frame raised nothing; the first move belongs to the press.
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_FLOAT_EQ(moves[1].x, 4);
  EXPECT_FLOAT_EQ(moves[1].y, 3);
}

}  // namespace

// ---- in a scene: the overlay's place on a scaled canvas ---------------------------------------

class GestureScene : public ::testing::Test {
protected:
  GestureScene() {
    eng::log::SetEcho(false);
    eng::InstallUi(rt);
    // Opens the first input frame, because Step fills a frame that is already open and leaves the
    // next one open behind it.
    input().BeginFrame();
  }
  ~GestureScene() override { eng::log::SetEcho(true); }
  eng::Input& input() { return rt.Single<eng::Input>(); }
  void Step(bool held, eng::Vec2 at) {
    input().SetMousePosition(at);
    input().SetMouseButton(eng::MouseButton::Left, held);
    // The mouse state must be set before the frame runs, since the detector reads it during the
    // frame.
    rt.Frame(1.0 / 60.0);
    input().BeginFrame();
  }
  /// A detector on an object under `parent` (none: the scene root), its overlay `overlay`.
  Zev::GestureDetector& Detector(eng::SceneObject* parent, eng::ui::RectBox* overlay) {
    eng::SceneObject& o = rt.CreateObject("Gestures", parent);
    // Kept inactive until the overlay is assigned, so the component first becomes active with
    // touchOverlay already set.
    o.SetActive(false);
    auto& d = o.Add<Zev::GestureDetector>();
    d.touchOverlay = overlay;
    o.SetActive(true);
    return d;
  }

  // Built before the runtime and destroyed after it, so it can hear what is logged throughout the
  // runtime's life.
  eng::LogCapture log;
  eng::Runtime rt{eng::RuntimeConfig{testsupport::GameContentDir()}};
};

TEST_F(GestureScene, TheOverlayIsWhereTheCanvasPutsItOnScreen) {
  eng::SceneObject& canvas = rt.CreateObject("Canvas");
  auto& c = canvas.Add<eng::ui::Canvas>();
  c.scaleWithScreen = false;
  c.scaleFactor = 2;  // canvas units are two pixels
  auto& box = rt.CreateObject("Overlay", &canvas).Add<eng::ui::RectBox>();
  // With anchors and pivot in the bottom-left corner, anchoredPosition is the box's own corner,
  // and its right edge is (10 + 100) x 2 = 220 pixels.
  box.anchorMin = box.anchorMax = box.pivot = {0, 0};
  box.anchoredPosition = {10, 10};
  box.sizeDelta = {100, 50};  // on screen: 20..220 across, 20..120 up
  Zev::GestureDetector& d = Detector(&canvas, &box);
  EXPECT_EQ(Zev::GestureDetector::Instance(), &d);
  std::vector<eng::Vec2> moves, swipes;
  eng::SubscriptionSet held;
  held += d.onMove.Connect([&](eng::Vec2 v) { moves.push_back(v); });
  held += d.onSwipe.Connect([&](eng::Vec2 v) { swipes.push_back(v); });
  Step(false, {0, 0});  // the first layout
  Step(true, {200, 100});  // outside the box's canvas units, inside its pixels
  Step(true, {210, 104});
  Step(false, {212, 104});
  // The press and the one held step make two moves; the release from 210 to 212 is the swipe of 2.
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_FLOAT_EQ(moves[1].x, 10);
  EXPECT_FLOAT_EQ(moves[1].y, 4);
  ASSERT_EQ(swipes.size(), 1u);
  EXPECT_FLOAT_EQ(swipes[0].x, 2);
  Step(true, {250, 100});  // right of the box
  Step(false, {250, 100});
  // 250 is past the right edge at 220, so the counts stay as they were.
  EXPECT_EQ(moves.size(), 2u);
  EXPECT_EQ(swipes.size(), 1u);
  // Deactivating the owner must also clear the shared instance, or callers would go on using a
  // detector that is switched off.
  d.Owner().SetActive(false);
  EXPECT_EQ(Zev::GestureDetector::Instance(), nullptr);
}

TEST_F(GestureScene, AnOverlayWithoutACanvasAboveSaysSoAndTheWholeScreenReacts) {
  auto& box = rt.CreateObject("Overlay").Add<eng::ui::RectBox>();
  Zev::GestureDetector& d = Detector(nullptr, &box);
  EXPECT_TRUE(log.Contains(eng::LogLevel::Info,
                           "GestureDetector have to be a child of Canvas for access to extended touch functionality."));
  int moves = 0;
  eng::Subscription s = d.onMove.Connect([&](eng::Vec2) { ++moves; });
  Step(true, {900, 600});
  Step(true, {910, 600});
  // One move for the press and one for the drag, although no canvas gives the overlay a place on
  // the screen.
  EXPECT_EQ(moves, 2);
}
