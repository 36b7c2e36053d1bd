// The gesture detector on scripted pointer frames: drags, taps and pinches inside its area, and the
// gestures its area cuts short.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/input.h"
#include "ui/GestureDetector.h"

namespace {

using eng::TouchPhase;

struct Finger {
  int id;
  eng::Vec2 at;
  TouchPhase phase;
};

/// One frame of input: the mouse (held or not, where) or the fingers that reported this frame.
struct Frame {
  bool mouse = false;
  eng::Vec2 at;
  std::vector<Finger> fingers;
};

Frame Mouse(bool held, float x, float y) { return {held, {x, y}, {}}; }
Frame Fingers(std::vector<Finger> fingers) { return {false, {}, std::move(fingers)}; }

struct Case {
  const char* name;
  std::vector<Frame> frames;
  const char* events;  // what the subscribers heard, in order
};

/// Runs the frames through a detector whose area is 400 x 300 pixels at the bottom-left corner,
/// every event subscribed, and lists what was raised.
std::string Play(const std::vector<Frame>& frames, bool touchScreen) {
  eng::Input input;
  input.SetMouseAsTouch(!touchScreen);
  Zev::GestureDetector detector;
  std::ostringstream heard;
  auto vec = [&](const char* what, eng::Vec2 d) { heard << what << ' ' << d.x << ',' << d.y << "; "; };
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
    detector.Track(input, &area);
  }
  return heard.str();
}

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
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_FLOAT_EQ(moves[1].x, 4);
  EXPECT_FLOAT_EQ(moves[1].y, 3);
}

}  // namespace
