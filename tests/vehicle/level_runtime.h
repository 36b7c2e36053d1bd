// A driving level loaded headless the way the game host loads it, for the tests of a level's world.
#pragma once

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "GameTypes.h"
#include "engine/physics.h"
#include "engine/runtime.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "flow/SceneFlow.h"
#include "support/test_support.h"

namespace vehicletest {

/// A runtime over the game's content with physics, tweens and the UI installed and the scene
/// `level` loaded (its first frame not yet run); a failed load is a test failure. The caller binds
/// the settings store and clock first.
inline std::unique_ptr<eng::Runtime> LoadLevel(const std::string& level) {
  RegisterGameTypes();
  auto runtime = std::make_unique<eng::Runtime>(eng::RuntimeConfig{testsupport::GameContentDir()});
  eng::InstallPhysics(*runtime);
  eng::tween::Install(*runtime);
  eng::InstallUi(*runtime);
  runtime->SetSceneList(std::vector<std::string>(std::begin(Zev::kSceneNames), std::end(Zev::kSceneNames)));
  EXPECT_TRUE(runtime->LoadScene(level)) << level;
  return runtime;
}

}  // namespace vehicletest
