// One catalogue car on the garage's turntable under the garage's lights, in three tunings (body
// colour or look, wheel set and colour, spoiler, hood, tint, plate text), against stored pictures.
#include <gtest/gtest.h>

#include <string>

#include "golden_picture.h"
#include "offscreen_game.h"
#include "core/PlayerInfo.h"
#include "engine/render.h"
#include "engine/texture.h"
#include "garage/CarTuningController.h"
#include "garage/GarageController2.h"
#include "world/MouseOrbitImproved.h"

namespace {

// Big enough that the front plate's text can be read on the stored picture.
constexpr int kWidth = 800, kHeight = 450;

struct Tuning {
  const char* name;
  int32_t color, wheels, wheelColor, spoiler, hood;
  float tone;
  const char* plate;
};

class GarageTuningShots : public rendertest::OffscreenGameTest, public ::testing::WithParamInterface<Tuning> {};

TEST_P(GarageTuningShots, TheCarShowsItsTuning) {
  const Tuning& t = GetParam();
  ASSERT_NO_FATAL_FAILURE(BootOffscreen(kWidth, kHeight, true));
  PlayerInfo::SetCurrentCar("vela");
  eng::Runtime& rt = host_->World();
  ASSERT_TRUE(rt.LoadScene("Garage"));
  ASSERT_TRUE(host_->SettleSceneChange());
  host_->Step(2);
  GarageController2* garage = rt.FindFirst<GarageController2>();
  ASSERT_NE(garage, nullptr);
  // The turntable holds still at a three-quarter view of the front, where the plate reads.
  eng::SceneObject* turntable = rt.FindByPath("/GarageWorld/Turntable");
  ASSERT_NE(turntable, nullptr);
  turntable->SetLocalRotation(eng::Quat::FromEuler({0, 205, 0}));
  ASSERT_NE(garage->currentCar.get(), nullptr);
  // The close-up a player leans in for: the front corner and its plate. The garage's own panels,
  // which the garage screen will change, stay out of the picture.
  eng::SceneObject* camera = rt.FindByPath("/GarageCamera");
  ASSERT_NE(camera, nullptr);
  // The show camera's own circling would move it off the close-up.
  if (auto* orbit = camera->Get<MouseOrbitImproved>()) orbit->SetEnabled(false);
  camera->SetPosition({-1.2f, 0.9f, -5.0f});
  camera->SetRotation(eng::Quat::FromEuler({7.2f, 9.7f, 0}));
  rt.FindByPath("/Canvas")->SetActive(false);
  CarTuningController* car = garage->currentCar->Get<CarTuningController>();
  ASSERT_NE(car, nullptr);
  car->SetCarColor(t.color);
  car->SetWheelIndex(t.wheels);
  ASSERT_TRUE(car->SetWheelColor(t.wheelColor));
  car->SetSpoiler(t.spoiler);
  car->SetHood(t.hood);
  car->SetTone(t.tone);
  car->SetNumber(t.plate);
  host_->Step(3);
  eng::Texture actual;
  ASSERT_TRUE(eng::InstalledRenderer(rt)->ReadScreen(actual));
  // Drivers round a level here and there; a lost spoiler, a wrong colour or a blank plate moves a patch.
  rendertest::ExpectMatchesGolden(actual, std::string("garage/") + t.name, "garage-shots",
                                  {.mean = 1.0, .offLevel = 24, .offPixels = kWidth * kHeight / 500});
}

INSTANTIATE_TEST_SUITE_P(
    Tunings, GarageTuningShots,
    ::testing::Values(Tuning{"plain", 1, 0, 0, 0, 0, 0.2f, "VELA 5"},
                      // a look of its own (chrome), the wide wheels in gold, the wing, the vented hood, dark glass
                      Tuning{"chrome_wing", 7, 1, 2, 2, 1, 0.95f, "ZEV 77"},
                      // the deep-dish set in black, the lip spoiler, clear glass
                      Tuning{"teal_lip", 3, 2, 1, 1, 0, 0.0f, "AB 123"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
