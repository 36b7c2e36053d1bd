// The settings dialog's toggles: what they show from the store, what they store and hand over.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GameTypes.h"
#include "core/EConstants.h"
#include "engine/clock.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/services.h"
#include "engine/settings_store.h"
#include "engine/ui.h"
#include "vehicle/ControlSettings.h"
#include "vehicle/VehicleSettings.h"
#include "support/test_support.h"

namespace {

/// Records what the toggles hand over instead of applying it.
class RecordingSink : public SessionSettingsSink {
public:
  // One line of text per call, in call order, so a test can compare the whole exchange at once and
  // notice extra or missing calls.
  std::vector<std::string> calls;
  // The overrides do not call the base class, so the shared driving settings stay as they are.
  void SetControlType(int32_t v) override { calls.push_back("ControlType " + std::to_string(v)); }
  void SetManualTransmission(bool v) override { calls.push_back(std::string("Manual ") + (v ? "1" : "0")); }
  void SetCarDamage(bool v) override { calls.push_back(std::string("Damage ") + (v ? "1" : "0")); }
};

// Gives each test an in-memory store and a manual clock, bound as services, and a runtime of its
// own.
class ControlSettingsTest : public ::testing::Test {
protected:
  // Log echo is switched off here and on again in the destructor. The game's types are registered
  // before the runtime is built.
  ControlSettingsTest() {
    eng::log::SetEcho(false);
    RegisterGameTypes();
    rt_ = std::make_unique<eng::Runtime>(eng::RuntimeConfig{testsupport::GameContentDir()});
  }
  ~ControlSettingsTest() override { eng::log::SetEcho(true); }

  // Starts switched off, so a toggle found on was turned on by the dialog.
  eng::ui::Toggle& NewToggle(const std::string& name) {
    eng::ui::Toggle& t = rt_->CreateObject(name).Add<eng::ui::Toggle>();
    t.isOn = false;
    return t;
  }
  template <class T>
  T& Dialog() {
    return rt_->CreateObject("Dialog").Add<T>();
  }

  eng::MemorySettingsStore store;
  eng::ManualClock clock;
  // Declared after the store and clock it refers to and before the runtime. Members are destroyed
  // in reverse, so the runtime goes first and the store and clock last.
  eng::services::Binding binding_{store, clock};
  std::unique_ptr<eng::Runtime> rt_;
};

TEST_F(ControlSettingsTest, StoredControlTypeShowsItsToggleAndIsStoredClampedOnConfirm) {
  // Without a stored choice a phone (an accelerometer) starts on tilt and a desktop on the arrow
  // buttons; a stored choice, tilt included, stays whatever the device.
  struct Case {
    bool accelerometer;
    bool stored;
    int32_t value;
    int shown;  // 0 tilt, 1 arrows, 2 wheel
    // Out of range values go to the nearer end: -3 becomes 0 and 7 becomes 2. A stored 0 on a
    // desktop shows tilt, where no stored value shows the arrows.
    int32_t confirmed;
  } cases[] = {{true, false, 0, 0, 0}, {false, false, 0, 1, 1}, {false, true, -3, 0, 0}, {false, true, 0, 0, 0},
               {true, true, 1, 1, 1},  {false, true, 2, 2, 2},  {true, true, 7, 2, 2}};
  for (const Case& c : cases) {
    // The confirm of the pass before has stored a value, which would otherwise pass for a stored
    // choice.
    store.Clear();
    rt_->Single<eng::Input>().SetAccelerometerPresent(c.accelerometer);
    if (c.stored) store.SetInt(EConstants::CONTROL_TYPE_PREF, c.value);
    eng::ui::Toggle* toggles[] = {&NewToggle("G"), &NewToggle("A"), &NewToggle("W")};
    RecordingSink& sink = rt_->CreateObject("Session").Add<RecordingSink>();
    eng::SceneObject& dialog = rt_->CreateObject("Dialog");
    // Kept inactive until the toggles are wired up, so that the dialog has them when it becomes
    // active and shows the stored choice.
    dialog.SetActive(false);
    ToggleControls& tc = dialog.Add<ToggleControls>();
    tc.toggleGSensor = &toggles[0]->Owner();
    tc.toggleArrows = &toggles[1]->Owner();
    tc.toggleWheel = &toggles[2]->Owner();
    dialog.SetActive(true);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(toggles[i]->isOn, i == c.shown) << "accelerometer " << c.accelerometer << " stored " << c.stored << " " << c.value << " toggle " << i;
    tc.OnBtnOkSelectedControls();
    // -99 is no valid choice, so a value that was never stored cannot match.
    EXPECT_EQ(store.GetInt(EConstants::CONTROL_TYPE_PREF, -99), c.confirmed);
    EXPECT_EQ(sink.calls, std::vector<std::string>{"ControlType " + std::to_string(c.confirmed)});
    // Every pass builds its own dialog, session and toggles; the old ones are removed and a frame
    // is run before the next pass.
    rt_->Destroy(&dialog);
    rt_->Destroy(&sink.Owner());
    for (auto* t : toggles) rt_->Destroy(&t->Owner());
    rt_->Frame(1.0 / 60);
  }
}

TEST_F(ControlSettingsTest, OnOffSettingsCountOnlyOneAsOnAndStoreOneOrZero) {
  struct Case {
    bool stored;
    int32_t value;
    // Expected for both settings, as one table serves transmission and damage alike.
    bool on;
  } cases[] = {{false, 0, false}, {true, 0, false}, {true, 1, true}, {true, 2, false}, {true, -1, false}};
  for (const Case& c : cases) {
    store.Clear();
    if (c.stored) {
      store.SetInt(EConstants::TRANSMISSION_PREF, c.value);
      store.SetInt(EConstants::CAR_DAMAGE_PREF, c.value);
    }
    eng::ui::Toggle& tt = NewToggle("T");
    eng::ui::Toggle& td = NewToggle("D");
    RecordingSink& sink = rt_->CreateObject("Session").Add<RecordingSink>();
    eng::SceneObject& dialog = rt_->CreateObject("Dialog");
    dialog.SetActive(false);
    ToggleTransmission& trans = dialog.Add<ToggleTransmission>();
    trans.toggleTransmission = &tt.Owner();
    ToggleCarDamage& dmg = dialog.Add<ToggleCarDamage>();
    dmg.toggleCarDamage = &td.Owner();
    dialog.SetActive(true);
    EXPECT_EQ(trans.Transmission, c.on) << c.value;
    EXPECT_EQ(tt.isOn, c.on) << c.value;
    EXPECT_EQ(dmg.CarDamage, c.on) << c.value;
    EXPECT_EQ(td.isOn, c.on) << c.value;
    trans.OnBtnOk();
    dmg.OnBtnOk();
    // What is written is the shown state, not the old number: a stored 2 reads as off and is
    // replaced by 0.
    EXPECT_EQ(store.GetInt(EConstants::TRANSMISSION_PREF, -99), c.on ? 1 : 0);
    EXPECT_EQ(store.GetInt(EConstants::CAR_DAMAGE_PREF, -99), c.on ? 1 : 0);
    const std::string v = c.on ? "1" : "0";
    // The order follows the two OnBtnOk calls above.
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"Manual " + v, "Damage " + v}));
    rt_->Destroy(&dialog);
    rt_->Destroy(&sink.Owner());
    rt_->Destroy(&tt.Owner());
    rt_->Destroy(&td.Owner());
    rt_->Frame(1.0 / 60);
  }
}

TEST_F(ControlSettingsTest, ThePlainSinkAppliesTheChoicesToTheDrivingSettings) {
  VehicleSettings& vs = VehicleSettings::Instance();
  // A copy, put back at the end. EXPECT does not leave the test when it fails, so the restoring
  // line is still reached.
  const VehicleSettings saved = vs;
  SessionSettingsSink& sink = rt_->CreateObject("Session").Add<SessionSettingsSink>();
  sink.SetControlType(2);
  EXPECT_TRUE(vs.useWheelSteering);
  EXPECT_FALSE(vs.useTiltSteering);
  sink.SetManualTransmission(true);
  // Manual transmission turns auto reverse off.
  EXPECT_FALSE(vs.autoReverse);
  vs = saved;
}

// No session object is created here, so the choice has nobody to go to; it must still be stored,
// and a warning logged.
TEST_F(ControlSettingsTest, ConfirmingWithoutASessionStoresAndWarns) {
  eng::LogCapture log;
  ToggleCarDamage& dmg = Dialog<ToggleCarDamage>();
  // Set directly, as this dialog has no toggle wired to it.
  dmg.CarDamage = true;
  dmg.OnBtnOk();
  EXPECT_EQ(store.GetInt(EConstants::CAR_DAMAGE_PREF), 1);
  bool warned = false;
  // One line at warning level is enough; its wording is not checked.
  for (const eng::LogLine& l : log.Lines()) warned |= l.level == eng::LogLevel::Warning;
  EXPECT_TRUE(warned);
}

}  // namespace
