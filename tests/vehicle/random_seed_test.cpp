// One seed for every random choice: components made after the same runtime seed choose the same,
// each from a stream of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "GameTypes.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "vehicle/HornSiren.h"

namespace {

/// The places two pick-up spots choose (as indexes into eight), in a fresh runtime seeded `seed`.
struct Choices {
  std::vector<int> first, second;
};

Choices ChoicesWith(uint64_t seed) {
  eng::log::SetEcho(false);
  RegisterGameTypes();
  eng::Runtime rt(eng::RuntimeConfig{});
  rt.SetSeed(seed);
  auto spots = [&rt](const std::string& name) -> SirenSpherePlace& {
    eng::SceneObject& root = rt.CreateObject(name);
    for (int i = 0; i < 8; ++i) rt.CreateObject("P" + std::to_string(i), &root).SetPosition({static_cast<float>(i), 0, 0});
    return root.Add<SirenSpherePlace>();
  };
  SirenSpherePlace& a = spots("A");
  SirenSpherePlace& b = spots("B");
  Choices c;
  for (int i = 0; i < 24; ++i) {
    c.first.push_back(static_cast<int>(a.GetRandomPlace().x));
    c.second.push_back(static_cast<int>(b.GetRandomPlace().x));
  }
  eng::log::SetEcho(true);
  return c;
}

TEST(RuntimeSeed, TheSameSeedGivesTheSameChoicesAndEachComponentItsOwnStream) {
  const Choices once = ChoicesWith(42);
  const Choices again = ChoicesWith(42);
  EXPECT_EQ(once.first, again.first);
  EXPECT_EQ(once.second, again.second);
  EXPECT_NE(once.first, once.second);  // two components do not share one stream
  EXPECT_NE(ChoicesWith(43).first, once.first);
}

}  // namespace
