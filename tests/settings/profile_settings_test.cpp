// The profile across builds and restarts: an older profile migrated at start (from a stored
// profile of a build before the format number), a newer one read but never written, and the
// player's settings and bindings kept from one start to the next through the console and the
// settings screen.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "console.h"
#include "engine/audio.h"
#include "engine/controls.h"
#include "engine/display_options.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "engine/render.h"
#include "engine/runtime.h"
#include "engine/settings_store.h"
#include "flow/SettingsScreen.h"
#include "game_host.h"
#include "support/game_fixture.h"
#include "settings/PlayerSettings.h"
#include "settings/ProfileFormat.h"
#include "support/test_support.h"

namespace {

/// A profile as `zevdrive prefs dump` writes it, into `store`.
void LoadDump(const std::string& path, eng::SettingsStore& store) {
  std::ifstream in(path);
  ASSERT_TRUE(in) << path;
  std::stringstream text;
  text << in.rdbuf();
  const eng::Json dump = eng::Json::parse(text.str());
  for (const auto& [key, entry] : dump.items()) {
    const std::string type = entry.at("type").get<std::string>();
    if (type == "int") ASSERT_TRUE(store.SetInt(key, entry.at("value").get<int32_t>()));
    else if (type == "float") ASSERT_TRUE(store.SetFloat(key, entry.at("value").get<float>()));
    else ASSERT_TRUE(store.SetText(key, entry.at("value").get<std::string>()));
  }
}

const std::string kOldProfile = std::string(ZEV_SOURCE_DIR) + "/tests/settings/fixtures/profile_format1.json";

class Profile : public testsupport::ProfileGameFixture {
protected:
  Profile() : ProfileGameFixture("profile") {}
};

TEST_F(Profile, AnOlderBuildsProfileIsMigratedAtTheFirstStartAndKeepsEverything) {
  eng::MemorySettingsStore before;
  ASSERT_NO_FATAL_FAILURE(LoadDump(kOldProfile, before));
  {
    std::unique_ptr<eng::SettingsStore> file = eng::OpenDurableSettingsStore(StorePath());
    ASSERT_NO_FATAL_FAILURE(LoadDump(kOldProfile, *file));
  }
  ASSERT_NO_FATAL_FAILURE(StartGame());
  eng::SettingsStore& store = host_->Store();
  EXPECT_EQ(store.GetInt(ProfileFormat::kKey), ProfileFormat::kCurrent);
  for (const std::string& key : before.Keys()) EXPECT_EQ(store.Get(key), before.Get(key)) << key;
  // That player had switched shadows off: the choice stands, under a preset that says so, and
  // the first start's measurement will not choose another.
  EXPECT_EQ(PlayerSettings::Get("Shadows"), 0);
  EXPECT_EQ(PlayerSettings::MatchingPreset(), GraphicsPreset::Custom);
  EXPECT_TRUE(PlayerSettings::PresetChosen());
  EXPECT_FALSE(host_->ProfileReadOnly());

  // The next start finds the profile current and changes nothing.
  const std::vector<std::string> keys = store.Keys();
  ASSERT_NO_FATAL_FAILURE(StartGame());
  EXPECT_EQ(host_->Store().Keys(), keys);
}

TEST_F(Profile, ANewerBuildsProfileIsReadButNeverWritten) {
  {
    std::unique_ptr<eng::SettingsStore> file = eng::OpenDurableSettingsStore(StorePath());
    ASSERT_TRUE(file->SetInt(ProfileFormat::kKey, ProfileFormat::kCurrent + 1));
    ASSERT_TRUE(file->SetFloat("UiScale", 1.25f));
    ASSERT_TRUE(file->SetText("current_car", "ranger"));
  }
  eng::LogCapture log;
  ASSERT_NO_FATAL_FAILURE(StartGame());
  EXPECT_TRUE(host_->ProfileReadOnly());
  EXPECT_EQ(log.Count(eng::LogLevel::Warning), 1u);
  // Read as it is: its values apply.
  EXPECT_FLOAT_EQ(host_->World().Single<eng::DisplayOptions>().uiScale, 1.25f);
  EXPECT_EQ(Run("static PlayerInfo CurrentCar"), "ranger");
  // This run still works with changes, which stay in it.
  EXPECT_EQ(Run("static PlayerSettings Set UiScale 0.75"), true);
  EXPECT_EQ(Run("prefs delete current_car"), true);
  EXPECT_EQ(Run("static PlayerSettings Get UiScale"), 0.75);
  // The player is told where it matters: on the settings screen.
  Run("scene load Menu");
  Run("click /Canvas/MenuPanel/BtnSettings");
  Run("step 1");
  EXPECT_EQ(Run("call /Canvas/SettingsPanel SettingsScreen Status"),
            "This profile is from a newer version of the game: changes here last until it closes");
  StopGame();

  std::unique_ptr<eng::SettingsStore> file = eng::OpenDurableSettingsStore(StorePath());
  EXPECT_EQ(file->GetInt(ProfileFormat::kKey), ProfileFormat::kCurrent + 1);
  EXPECT_FLOAT_EQ(file->GetFloat("UiScale"), 1.25f);
  EXPECT_EQ(file->GetText("current_car"), "ranger");
}

struct FormatCase {
  const char* name;
  std::function<void(eng::SettingsStore&)> fill;
  ProfileFormat::Outcome outcome;
  int32_t format;        // stored after the start
  bool presetFixed;      // "GraphicsPreset" written by the migration
};

class FormatOutcomes : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatOutcomes, EachProfileIsBroughtToTheCurrentFormatOrLeftAlone) {
  const FormatCase& c = GetParam();
  eng::MemorySettingsStore store;
  c.fill(store);
  eng::LogCapture log;
  EXPECT_EQ(ProfileFormat::Open(store), c.outcome);
  EXPECT_EQ(store.GetInt(ProfileFormat::kKey), c.format);
  EXPECT_EQ(store.Has("GraphicsPreset"), c.presetFixed);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FormatOutcomes,
    ::testing::Values(
        FormatCase{"Empty", [](eng::SettingsStore&) {}, ProfileFormat::Outcome::Fresh, ProfileFormat::kCurrent, false},
        FormatCase{"Current", [](eng::SettingsStore& s) { s.SetInt(ProfileFormat::kKey, ProfileFormat::kCurrent); },
                   ProfileFormat::Outcome::Current, ProfileFormat::kCurrent, false},
        FormatCase{"OldWithShadowsOn", [](eng::SettingsStore& s) { s.SetInt("Shadows", 1); },
                   ProfileFormat::Outcome::Migrated, ProfileFormat::kCurrent, false},
        FormatCase{"OldWithShadowsOff", [](eng::SettingsStore& s) { s.SetInt("Shadows", 0); },
                   ProfileFormat::Outcome::Migrated, ProfileFormat::kCurrent, true},
        FormatCase{"Newer", [](eng::SettingsStore& s) { s.SetInt(ProfileFormat::kKey, 7); s.SetInt("Shadows", 0); },
                   ProfileFormat::Outcome::Newer, 7, false},
        FormatCase{"UnreadableNumber", [](eng::SettingsStore& s) { s.SetText(ProfileFormat::kKey, "two"); },
                   ProfileFormat::Outcome::Broken, ProfileFormat::kCurrent, false}),
    testsupport::CaseName{});

TEST_F(Profile, SettingsAndBindingsSurviveARestart) {
  ASSERT_NO_FATAL_FAILURE(StartGame());
  EXPECT_EQ(Run("static PlayerSettings Set UiScale 1.25"), true);
  EXPECT_EQ(Run("static PlayerSettings Set FrameCap 3"), true);
  EXPECT_EQ(Run("static PlayerSettings Set MasterVolume 0.4"), true);
  EXPECT_EQ(Run("static PlayerSettings Set GraphicsPreset 0"), true);
  EXPECT_EQ(Run("static PlayerSettings Set PadDeadZone 0.3"), true);
  // Applied at once.
  eng::DisplayOptions* display = &host_->World().Single<eng::DisplayOptions>();
  EXPECT_FLOAT_EQ(display->uiScale, 1.25f);
  EXPECT_EQ(display->maxLocalLights, 8);

  // A key bound through the screen, as a player presses it.
  Run("scene load Menu");
  Run("click /Canvas/MenuPanel/BtnSettings");
  Run("step 1");
  Run("call /Canvas/SettingsPanel SettingsScreen BeginBinding 2 0");  // "Accelerate" on the keyboard
  Run("step 1");
  eng::Input& in = host_->World().Single<eng::Input>();
  in.SetKey(eng::Key::I, true);
  Run("step 1");
  in.SetKey(eng::Key::I, false);
  EXPECT_EQ(Run("call /Canvas/SettingsPanel SettingsScreen Status"), "Accelerate: I");
  // One another action uses is refused, and the screen says which.
  Run("call /Canvas/SettingsPanel SettingsScreen BeginBinding 2 0");
  Run("step 1");
  in.SetKey(eng::Key::S, true);
  Run("step 1");
  in.SetKey(eng::Key::S, false);
  EXPECT_EQ(Run("call /Canvas/SettingsPanel SettingsScreen Status"), "S is already used by Brake / reverse; not changed");

  ASSERT_NO_FATAL_FAILURE(StartGame());
  EXPECT_EQ(Run("static PlayerSettings Get UiScale"), 1.25);
  EXPECT_EQ(Run("static PlayerSettings Shown FrameCap"), "120");
  EXPECT_EQ(Run("static PlayerSettings Shown GraphicsPreset"), "Low");
  eng::Runtime& rt = host_->World();
  display = &rt.Single<eng::DisplayOptions>();
  EXPECT_FLOAT_EQ(display->uiScale, 1.25f);
  EXPECT_EQ(display->frameCap, 120);
  EXPECT_EQ(display->maxLocalLights, 8);
  EXPECT_FLOAT_EQ(display->viewDistance, 0.5f);
  EXPECT_FLOAT_EQ(rt.Single<eng::audio::AudioState>().masterVolume, 0.4f);
  const eng::Controls& controls = rt.Single<eng::Controls>();
  EXPECT_FLOAT_EQ(controls.Tuning().padDeadZone, 0.3f);
  eng::Input fresh;
  fresh.SetKey(eng::Key::I, true);
  EXPECT_FLOAT_EQ(controls.Value(fresh, eng::Action::Throttle), 1);
  fresh.SetKey(eng::Key::S, true);
  EXPECT_FLOAT_EQ(controls.Value(fresh, eng::Action::Brake), 1) << "the refused key stayed the brake's";
}

TEST(Presets, APresetWritesItsValuesAndAChangedValueMakesItCustom) {
  eng::MemorySettingsStore store;
  eng::SystemClock clock;
  eng::services::Binding binding(store, clock);
  ASSERT_TRUE(PlayerSettings::Set("GraphicsPreset", 1));
  EXPECT_EQ(PlayerSettings::MatchingPreset(), GraphicsPreset::Medium);
  EXPECT_FLOAT_EQ(PlayerSettings::Get("ViewDistance"), 0.75f);
  ASSERT_TRUE(PlayerSettings::Set("ViewDistance", 0.9f));
  EXPECT_EQ(PlayerSettings::Get("GraphicsPreset"), static_cast<float>(GraphicsPreset::Custom));
  // Values off the table are fitted to it: clamped and put on a step.
  ASSERT_TRUE(PlayerSettings::Set("UiScale", 9));
  EXPECT_FLOAT_EQ(PlayerSettings::Get("UiScale"), 1.5f);
  ASSERT_TRUE(PlayerSettings::Set("RenderScale", 0.62f));
  EXPECT_NEAR(PlayerSettings::Get("RenderScale"), 0.6f, 1e-5f);
  EXPECT_FALSE(PlayerSettings::Set("NoSuchSetting", 1));
}

struct DeviceCase {
  const char* renderer;
  bool chosenBefore;  // the profile already holds a 3-D resolution of 0.9
  float expected;     // the 3-D resolution after the fit
};
class DeviceFit : public ::testing::TestWithParam<DeviceCase> {};

TEST_P(DeviceFit, OnlyASoftwareRasteriserAtAFirstStartGetsTheSmallerView) {
  const DeviceCase& c = GetParam();
  eng::MemorySettingsStore store;
  eng::SystemClock clock;
  eng::services::Binding binding(store, clock);
  eng::Runtime rt{eng::RuntimeConfig{testsupport::GameContentDir()}};
  if (c.chosenBefore) {
    ASSERT_TRUE(store.SetFloat("RenderScale", 0.9f));
  }
  eng::GraphicsDevice device;
  device.renderer = c.renderer;
  const bool software = c.expected == PlayerSettings::kSoftwareRenderScale;
  EXPECT_EQ(PlayerSettings::FitToDevice(rt, device), software);
  EXPECT_FLOAT_EQ(PlayerSettings::Get("RenderScale"), c.expected);
  if (software) {
    EXPECT_FLOAT_EQ(rt.Single<eng::DisplayOptions>().renderScale, c.expected) << "applied at once";
  }
  // Once chosen it is the player's: a second start keeps it.
  EXPECT_FALSE(PlayerSettings::FitToDevice(rt, device));
}

INSTANTIATE_TEST_SUITE_P(
    Renderers, DeviceFit,
    ::testing::Values(DeviceCase{"llvmpipe (LLVM 15.0.6, 256 bits)", false, PlayerSettings::kSoftwareRenderScale},
                      DeviceCase{"Software Rasterizer", false, PlayerSettings::kSoftwareRenderScale},
                      DeviceCase{"llvmpipe (LLVM 15.0.6, 256 bits)", true, 0.9f},
                      DeviceCase{"Mesa Intel(R) UHD Graphics 620", false, 1.0f}, DeviceCase{"", false, 1.0f}));

}  // namespace
