// One catalogue car on the garage's turntable with two sets of body parts (the stock set, and
// every category's last part: splitter, diffuser, wide sills, tall wing, smoked and blue lamps, the
// lowest ride, dark glass and the other wheels), against stored pictures.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "golden_picture.h"
#include "offscreen_game.h"
#include "core/PlayerInfo.h"
#include "engine/render.h"
#include "engine/texture.h"
#include "garage/GarageController2.h"
#include "garage/PartsTuning.h"
#include "world/MouseOrbitImproved.h"

namespace {

constexpr int kWidth = 800, kHeight = 450;

struct PartSet {
  const char* name;
  std::array<int32_t, 9> parts;  // by category number
};

class GaragePartsShots : public rendertest::OffscreenGameTest, public ::testing::WithParamInterface<PartSet> {};

TEST_P(GaragePartsShots, TheCarShowsItsParts) {
  const PartSet& set = GetParam();
  ASSERT_NO_FATAL_FAILURE(BootOffscreen(kWidth, kHeight, true));
  PlayerInfo::SetCurrentCar("comet");
  eng::Runtime& rt = host_->World();
  ASSERT_TRUE(rt.LoadScene("Garage"));
  ASSERT_TRUE(host_->SettleSceneChange());
  host_->Step(2);
  // A rear three-quarter view from low down, where the wing, the diffuser, the sills and the ride
  // height all show; the turntable and the show camera hold still.
  rt.FindByPath("/GarageWorld/Turntable")->SetLocalRotation(eng::Quat::FromEuler({0, -40, 0}));
  eng::SceneObject* camera = rt.FindByPath("/GarageCamera");
  ASSERT_NE(camera, nullptr);
  if (auto* orbit = camera->Get<MouseOrbitImproved>()) orbit->SetEnabled(false);
  camera->SetPosition({0, 1.3f, -7.2f});
  camera->SetRotation(eng::Quat::FromEuler({5, 0, 0}));
  rt.FindByPath("/Canvas")->SetActive(false);
  TuningController* tuning = rt.FindFirst<TuningController>();
  ASSERT_NE(tuning, nullptr);
  // Fitted through the parts tuning as the Parts screen does: a locked part is bought, since
  // leaving its category would put the installed one back.
  for (int32_t category = 0; category < 9; ++category) {
    tuning->OnBtnCategory(category);
    tuning->OnBtnPart(set.parts[category]);
    tuning->PlayerBuyPart();
  }
  tuning->OnBtnCategory(0);
  host_->Step(3);
  eng::Texture actual;
  ASSERT_TRUE(eng::InstalledRenderer(rt)->ReadScreen(actual));
  // A part left out or a car at the wrong height moves a patch; rasterisers move a level here and there.
  rendertest::ExpectMatchesGolden(actual, std::string("garage/parts_") + set.name, "garage-parts-shots",
                                  {.mean = 1.0, .offLevel = 24, .offPixels = kWidth * kHeight / 500});
}

INSTANTIATE_TEST_SUITE_P(PartSets, GaragePartsShots,
                         ::testing::Values(PartSet{"stock", {0, 0, 0, 0, 0, 0, 0, 0, 0}},
                                           PartSet{"fitted", {1, 1, 2, 2, 1, 1, 2, 1, 1}}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
