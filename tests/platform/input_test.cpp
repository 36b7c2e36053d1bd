// Input as the game reads it: edges per frame, the mouse as finger 0, touches merged within a
// frame, the axes with the stick's dead zone, tilt emulation and rumble requests.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/input.h"
#include "platform/platform_fixture.h"

namespace {

using platformtest::PrintTo;
using eng::Input;
using eng::Key;
using eng::MouseButton;
using eng::PadAxis;
using eng::PadButton;
using eng::TouchPhase;
using eng::Vec2;

/// One frame: what the platform feeds after BeginFrame.
using Feed = std::function<void(Input&)>;

// ---- edges -------------------------------------------------------------------------------------------

struct EdgeCase {
  const char* name;
  // The outer index is the frame and the inner list holds that frame's events in order, so {{1,
  // 0}, {}, {}} presses and releases inside frame 0 and then feeds two quiet frames. The expected
  // list needs an entry for each frame, because the test indexes it by frame number.
  std::vector<std::vector<int>> frames;  // per frame: 1 press, 0 release, -1 release everything
  std::vector<std::string> expected;     // per frame: "down", "held", "up" joined by spaces
};

// Joins the three flags in a fixed order, so one string comparison checks all of them at once and
// a failure shows the whole state. A key pressed this frame reads "down held"; no flags give an
// empty string.
std::string Edges(bool down, bool held, bool up) {
  std::string s;
  auto add = [&](const char* w) { s += s.empty() ? w : std::string(" ") + w; };
  if (down) add("down");
  if (held) add("held");
  if (up) add("up");
  return s;
}

// A press and release within one frame must not be lost: the press shows as "down held" in frame
// 0, and the release is put off to frame 1 as "up". Releasing everything must give the same "up"
// edge as an ordinary release, also for one frame.
const EdgeCase kEdgeCases[] = {
    {"PressHoldRelease", {{1}, {}, {0}, {}}, {"down held", "held", "up", ""}},
    {"PressAndReleaseWithinOneFrame", {{1, 0}, {}, {}}, {"down held", "up", ""}},
    {"ReleaseAllAfterFocusLoss", {{1}, {}, {-1}, {}}, {"down held", "held", "up", ""}},
};

class InputEdges : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(InputEdges, KeysAndMouseButtonsShowEachEdgeForOneFrame) {
  const EdgeCase& c = GetParam();
  // The same table drives a key and a mouse button, each pass with a fresh Input so that no state
  // carries over from the first.
  for (const bool mouse : {false, true}) {
    SCOPED_TRACE(mouse ? "mouse button" : "key");
    Input in;
    for (size_t f = 0; f < c.frames.size(); ++f) {
      in.BeginFrame();
      for (int e : c.frames[f]) {
        // The negative code has to be tested first; otherwise e == 1 would be false for it and it
        // would pass as a plain release of one key or button.
        if (e < 0) in.ReleaseAll();
        else if (mouse) in.SetMouseButton(MouseButton::Right, e == 1);
        else in.SetKey(Key::Space, e == 1);
      }
      const std::string got = mouse ? Edges(in.GetMouseButtonDown(MouseButton::Right), in.GetMouseButton(MouseButton::Right),
                                            in.GetMouseButtonUp(MouseButton::Right))
                                    : Edges(in.GetKeyDown(Key::Space), in.GetKey(Key::Space), in.GetKeyUp(Key::Space));
      EXPECT_EQ(got, c.expected[f]) << "frame " << f;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Input, InputEdges, ::testing::ValuesIn(kEdgeCases), platformtest::CaseName());

// ---- touches -----------------------------------------------------------------------------------------

/// The touches of a frame as "id:Phase@x,y+dx,dy" joined by spaces; "-" for none.
std::string Describe(const Input& in) {
  // Indexed by the numeric value of the phase, so the names must stay in the order of TouchPhase's
  // enumerators.
  static const char* kPhase[] = {"Began", "Moved", "Stationary", "Ended", "Canceled"};
  std::string s;
  for (const eng::Touch& t : in.Touches()) {
    if (!s.empty()) s += ' ';
    // Coordinates are cut to whole numbers, which loses nothing while the cases use whole
    // positions; a fractional case would need another format.
    s += std::to_string(t.fingerId) + ":" + kPhase[static_cast<int>(t.phase)] + "@" + std::to_string(static_cast<int>(t.position.x)) +
         "," + std::to_string(static_cast<int>(t.position.y)) + "+" + std::to_string(static_cast<int>(t.deltaPosition.x)) + "," +
         std::to_string(static_cast<int>(t.deltaPosition.y));
  }
  return s.empty() ? "-" : s;
}

struct TouchCase {
  const char* name;
  std::vector<Feed> frames;
  std::vector<std::string> expected;
};

// The position is set before the button, so a press begins at p and not where the pointer was
// before. With the button left at -1 a held button stays held, which is how a drag is written.
Feed Mouse(Vec2 p, int button = -1) {  // button: 1 press, 0 release, -1 unchanged
  return [p, button](Input& in) {
    in.SetMousePosition(p);
    if (button >= 0) in.SetMouseButton(MouseButton::Left, button == 1);
  };
}
Feed Finger(int id, TouchPhase phase, Vec2 p) {
  return [=](Input& in) {
    // The delta is left unset here: Input has to work it out from successive positions, and that
    // is what the expected strings check.
    eng::Touch t;
    t.fingerId = id;
    t.phase = phase;
    t.position = p;
    // Keeps the mouse from counting as finger 0, an id that the two-finger case uses for a real
    // finger.
    in.SetMouseAsTouch(false);
    in.SetTouch(t);
  };
}
Feed Both(Feed a, Feed b) {
  // Captures both feeds by value, so temporaries can be passed in, and runs them in order with no
  // BeginFrame between them: the two land in the same frame.
  return [a, b](Input& in) {
    a(in);
    b(in);
  };
}
// A frame without events, in which a held touch must turn Stationary and an ended one must
// disappear. It has to be defined above the tables, since they copy it while they are being
// initialised.
const Feed kNothing = [](Input&) {};

// Deltas are measured from the previous frame: a finger at 100,100 that moves to 110,100 and then
// 120,105 reports one Moved with +20,5. When a touch begins and ends in one frame, the end waits
// for the next frame and keeps its own position, so the tap from 50,60 to 52,60 ends with +2,0.
const TouchCase kTouchCases[] = {
    {"MouseHeldIsFingerZero",
     {Mouse({10, 10}, 1), kNothing, Mouse({15, 12}), Mouse({15, 12}, 0), kNothing},
     {"0:Began@10,10+0,0", "0:Stationary@10,10+0,0", "0:Moved@15,12+5,2", "0:Ended@15,12+0,0", "-"}},
    {"MouseMovingWithoutAButtonIsNoTouch", {Mouse({5, 5}), Mouse({9, 9})}, {"-", "-"}},
    {"QuickClickStillBeginsAndEnds", {Both(Mouse({3, 4}, 1), Mouse({3, 4}, 0)), kNothing, kNothing},
     {"0:Began@3,4+0,0", "0:Ended@3,4+0,0", "-"}},
    {"MouseNotATouchWhenSwitchedOff",
     {[](Input& in) {
        // Must come before the press, so that the press already finds the mouse switched off as a
        // touch.
        in.SetMouseAsTouch(false);
        Mouse({1, 1}, 1)(in);
      }},
     {"-"}},
    {"FingerMovesAddUpWithinAFrame",
     {Finger(2, TouchPhase::Began, {100, 100}), Both(Finger(2, TouchPhase::Moved, {110, 100}), Finger(2, TouchPhase::Moved, {120, 105})),
      kNothing, Finger(2, TouchPhase::Ended, {120, 105}), kNothing},
     {"2:Began@100,100+0,0", "2:Moved@120,105+20,5", "2:Stationary@120,105+0,0", "2:Ended@120,105+0,0", "-"}},
    {"TapWithinOneFrameEndsTheNext", {Both(Finger(1, TouchPhase::Began, {50, 60}), Finger(1, TouchPhase::Ended, {52, 60})), kNothing},
     {"1:Began@50,60+0,0", "1:Ended@52,60+2,0"}},
    {"TwoFingersKeepTheirOwnState",
     {Finger(0, TouchPhase::Began, {1, 1}), Both(Finger(1, TouchPhase::Began, {9, 9}), Finger(0, TouchPhase::Moved, {2, 1}))},
     {"0:Began@1,1+0,0", "0:Moved@2,1+1,0 1:Began@9,9+0,0"}},
    {"MoveOfAnUnknownFingerBeginsIt", {Finger(4, TouchPhase::Moved, {7, 7})}, {"4:Began@7,7+0,0"}},
    {"EndOfAnUnknownFingerIsDropped", {Finger(4, TouchPhase::Ended, {7, 7})}, {"-"}},
};

class InputTouches : public ::testing::TestWithParam<TouchCase> {};

TEST_P(InputTouches, PhasesAndDeltasFrameByFrame) {
  const TouchCase& c = GetParam();
  Input in;
  // One Input lives through all the frames of a case, because each phase and delta depends on the
  // frame before. BeginFrame comes first so that the feed counts towards the new frame.
  for (size_t f = 0; f < c.frames.size(); ++f) {
    in.BeginFrame();
    c.frames[f](in);
    EXPECT_EQ(Describe(in), c.expected[f]) << "frame " << f;
  }
}

INSTANTIATE_TEST_SUITE_P(Input, InputTouches, ::testing::ValuesIn(kTouchCases), platformtest::CaseName());

// ---- axes --------------------------------------------------------------------------------------------

struct AxisCase {
  const char* name;
  Feed feed;
  float horizontal, vertical;
};

Feed Keys(std::vector<Key> keys) {
  return [keys](Input& in) {
    for (Key k : keys) in.SetKey(k, true);
  };
}
// Connects the pad before moving its stick. Positive y is up, as the fully-over case shows: a y of
// 1 gives a vertical axis of 1.
Feed Stick(float x, float y, int pad = 0) {
  return [=](Input& in) {
    in.SetPadConnected(pad, true);
    in.SetPadAxis(pad, PadAxis::LeftX, x);
    in.SetPadAxis(pad, PadAxis::LeftY, y);
  };
}

// The dead zone is 0.15 and the rest is stretched back to the full range: (0.575 - 0.15) / (1 -
// 0.15) = 0.5. It applies to each axis by itself, since 0.15 on both still reads 0 although the
// stick is about 0.21 from the centre. Left plus that half-tilted stick gives -1 + 0.5 = -0.5.
const AxisCase kAxisCases[] = {
    {"Rest", kNothing, 0, 0},
    {"ArrowsAndLetters", Keys({Key::Right, Key::W}), 1, 1},
    {"LettersTheOtherWay", Keys({Key::A, Key::Down}), -1, -1},
    {"OppositeKeysCancel", Keys({Key::Left, Key::D}), 0, 0},
    {"BothKeysOfOneSideStayAtOne", Keys({Key::Right, Key::D}), 1, 0},
    {"StickInsideTheDeadZone", Stick(0.1f, -0.14f), 0, 0},
    {"StickAtTheDeadZoneEdge", Stick(0.15f, 0.15f), 0, 0},
    {"StickPastTheDeadZoneRescaled", Stick(0.575f, -0.575f), 0.5f, -0.5f},
    {"StickFullyOver", Stick(-1, 1), -1, 1},
    {"KeyAndStickAdd", Both(Keys({Key::Left}), Stick(0.575f, 0)), -0.5f, 0},
    {"DpadCounts",
     [](Input& in) {
       in.SetPadConnected(0, true);
       in.SetPadButton(0, PadButton::DpadDown, true);
     },
     0, -1},
    {"FirstConnectedPadCounts", Stick(1, 0, 2), 1, 0},
    {"DisconnectedPadLetsGo",
     [](Input& in) {
       // The stick is pushed over first, so the zeros expected afterwards prove that disconnecting
       // drops its values.
       Stick(1, 1)(in);
       in.SetPadConnected(0, false);
     },
     0, 0},
};

class InputAxes : public ::testing::TestWithParam<AxisCase> {};

TEST_P(InputAxes, KeysAndTheFirstPadMakeTheAxes) {
  const AxisCase& c = GetParam();
  Input in;
  in.BeginFrame();
  c.feed(in);
  EXPECT_NEAR(in.HorizontalAxis(), c.horizontal, 1e-5f);
  EXPECT_NEAR(in.VerticalAxis(), c.vertical, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Input, InputAxes, ::testing::ValuesIn(kAxisCases), platformtest::CaseName());

// ---- tilt, pads, rumble ------------------------------------------------------------------------------

TEST(InputTilt, QAndETiltUntilARealAccelerometerSpeaks) {
  Input in;
  in.BeginFrame();
  EXPECT_NEAR(in.Acceleration().x, 0, 1e-6f);
  EXPECT_NEAR(in.Acceleration().y, -1, 1e-6f);  // upright
  // The emulated tilt turns a gravity vector of length 1, so 30 degrees gives x = -sin 30 = -0.5;
  // the 0.866 further down is cos 30.
  in.SetKey(Key::Q, true);
  EXPECT_NEAR(in.Acceleration().x, -0.5f, 1e-5f);  // 30 degrees to the left
  in.BeginFrame();
  // Q is still held from the frame before, so the two opposite tilts cancel.
  in.SetKey(Key::E, true);
  EXPECT_NEAR(in.Acceleration().x, 0, 1e-6f);
  in.BeginFrame();
  in.SetKey(Key::Q, false);
  EXPECT_NEAR(in.Acceleration().x, 0.5f, 1e-5f);
  EXPECT_NEAR(in.Acceleration().y, -0.866f, 1e-3f);

  // E is still held here, so reading 0.2 and not 0.5 shows that the real reading replaces the
  // emulated one and is not added to it.
  in.SetAcceleration({0.2f, -0.9f, -0.3f});
  EXPECT_TRUE(in.HasAccelerometer());
  EXPECT_FLOAT_EQ(in.Acceleration().x, 0.2f);  // E no longer pretends
}

TEST(InputPads, ButtonEdgesAndRangesPerPad) {
  Input in;
  in.BeginFrame();
  in.SetPadConnected(1, true);
  in.SetPadButton(1, PadButton::South, true);
  in.SetPadAxis(1, PadAxis::LeftTrigger, -0.5f);  // triggers do not go below rest
  in.SetPadAxis(1, PadAxis::RightX, 3);
  // The getters take the button or axis first and the pad second, while the setters take the pad
  // first.
  EXPECT_TRUE(in.GetPadButtonDown(PadButton::South, 1));
  EXPECT_FALSE(in.GetPadButton(PadButton::South, 0));  // another pad
  EXPECT_EQ(in.GetPadAxis(PadAxis::LeftTrigger, 1), 0);
  EXPECT_EQ(in.GetPadAxis(PadAxis::RightX, 1), 1);
  // A new frame with no events clears the "down" edge but keeps the button held.
  in.BeginFrame();
  EXPECT_TRUE(in.GetPadButton(PadButton::South, 1));
  EXPECT_FALSE(in.GetPadButtonDown(PadButton::South, 1));
  EXPECT_FALSE(in.GetPadButton(PadButton::South, 7));  // out of range reads as nothing
}

TEST(InputRumble, RequestsAreClampedAndTakenOnce) {
  Input in;
  in.Rumble(1.5f, 0.2f);
  // Pad 3 is accepted and pad 9 below is not. The first request names no pad and comes back as pad
  // 0.
  in.Rumble(0.4f, 0.1f, 3);
  in.Rumble(0.4f, 0.1f, 9);   // no such pad
  in.Rumble(0.4f, 0.0f, 0);   // nothing to play
  const auto taken = in.TakeRumbles();
  // Two of the four requests survive, in the order they were made. This is an ASSERT because the
  // lines below index into the list.
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].pad, 0);
  EXPECT_EQ(taken[0].strength, 1.0f);
  EXPECT_EQ(taken[1].pad, 3);
  EXPECT_TRUE(in.TakeRumbles().empty());
}

}  // namespace
