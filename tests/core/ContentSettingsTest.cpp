// The car catalogue: the availability rule, look-up by id, loading, car copies and the shipped file.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

#include "CoreFixture.h"
#include "GameTypes.h"
#include "core/ContentSettings.h"
#include "core/HashedKey.h"
#include "core/PlayerInfo.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"
#include "support/test_support.h"

namespace {

using LockType = ContentSettings::LockType;

// Tests when a car is available, how the catalogue is searched and loaded, and how car models are
// copied into a scene. Availability depends on the car's lock fields, a stored entry under a
// hashed key, and the clock measured against the first launch date, and the tests vary these one
// against another. The loading and copying tests write small JSON files to a temporary folder and
// read them through a Runtime, while the last test loads the game's own content. First launch is
// fixed at 20,000 days after the Unix epoch, so deadlines can be written as offsets from it.
constexpr int64_t kFirstLaunch = eng::kUnixEpochTicks + 20'000 * 24 * eng::kTicksPerHour;
constexpr int64_t kHour = eng::kTicksPerHour;

ContentSettings::CarState Car(std::string id, LockType lock = LockType::NONE, bool timer = false, float hours = 0) {
  ContentSettings::CarState car;
  car.id = std::move(id);
  car.lockType = lock;
  car.unlockByTimeIgnoreLockType = timer;
  car.unlockHours = hours;
  return car;
}

// Entries are stored under the hash of this text, so a test that used the plain text as its key
// would miss the entry the car reads.
std::string AvailabilityKey(const std::string& id) { return HashedKey("car_available_" + id); }

class CarAvailabilityTest : public CoreFixture {
protected:
  CarAvailabilityTest() {
    // The clock starts at the first launch, so the time elapsed is exactly what a test adds to it.
    PlayerInfo::SetFirstLaunchDate(kFirstLaunch);
    clock.Set(kFirstLaunch);
  }
};

// The rows add up to this rule: a car with no lock is open whatever its timer says, and a money or
// achievement lock without a timer is open too. With a running timer a locked car opens at the
// deadline, or earlier if its entry is exactly 1; entries of 0, 2 or -1 do not open it.
TEST_F(CarAvailabilityTest, Rule) {
  struct Case {
    const char* name;
    LockType lock;
    bool timer;
    float hours;
    std::optional<int32_t> entry;
    int64_t sinceFirstLaunch;
    bool expected;
  };
  // An empty entry means no key is stored, which is a different case from a stored -1. An hour is
  // 36,000,000,000 ticks, so 1.5 hours is 54,000,000,000. The rows one tick before and exactly at
  // that point show that the deadline itself already counts as open.
  const Case cases[] = {
      {"no lock, entry -1", LockType::NONE, false, 0, -1, 0, true},
      {"no lock ignores a running timer", LockType::NONE, true, 24, -1, 0, true},
      {"money without timer, no entry", LockType::MONEY, false, 0, std::nullopt, 0, true},
      {"money without timer, entry -1", LockType::MONEY, false, 0, -1, 0, true},
      {"achievement without timer, no entry", LockType::ACHIEVEMENT, false, 0, std::nullopt, 0, true},
      {"ad, timer of 0 hours", LockType::AD, true, 0, std::nullopt, 0, true},
      {"ad, timer running", LockType::AD, true, 24, std::nullopt, kHour, false},
      {"ad, timer running, entry 1", LockType::AD, true, 24, 1, kHour, true},
      {"ad, timer running, entry 0", LockType::AD, true, 24, 0, kHour, false},
      {"ad, timer running, entry 2", LockType::AD, true, 24, 2, kHour, false},
      {"money, timer running", LockType::MONEY, true, 24, -1, kHour, false},
      {"achievement, timer running", LockType::ACHIEVEMENT, true, 24, std::nullopt, kHour, false},
      {"achievement, timer running, entry 1", LockType::ACHIEVEMENT, true, 24, 1, kHour, true},
      {"one tick before the deadline", LockType::AD, true, 24, std::nullopt, 24 * kHour - 1, false},
      {"at the deadline", LockType::AD, true, 24, std::nullopt, 24 * kHour, true},
      {"fractional hours, one tick before", LockType::AD, true, 1.5f, std::nullopt, 54'000'000'000 - 1, false},
      {"fractional hours, at the deadline", LockType::AD, true, 1.5f, std::nullopt, 54'000'000'000, true},
      {"huge hours hold it instead of wrapping", LockType::AD, true, 1e30f, std::nullopt, 1000 * 24 * kHour, false},
      {"infinite hours hold it", LockType::AD, true, std::numeric_limits<float>::infinity(), std::nullopt, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.Clear();
    // The first launch date lives in the same store, so the Clear above wiped it and it must be
    // set again for each row.
    PlayerInfo::SetFirstLaunchDate(kFirstLaunch);
    clock.Set(kFirstLaunch + c.sinceFirstLaunch);
    if (c.entry) store.SetInt(AvailabilityKey("car"), *c.entry);
    EXPECT_EQ(Car("car", c.lock, c.timer, c.hours).Available(), c.expected);
  }
}

TEST_F(CarAvailabilityTest, DeadlineIsFirstLaunchPlusTruncatedHours) {
  EXPECT_EQ(Car("c", LockType::AD, true, 0).UnlockDeadline(), kFirstLaunch);
  EXPECT_EQ(Car("c", LockType::AD, true, 72).UnlockDeadline(), kFirstLaunch + 72 * kHour);
  // 1e-10 hours is 3.6 ticks: the part of a tick is dropped.
  EXPECT_EQ(Car("c", LockType::AD, true, 1e-10f).UnlockDeadline(), kFirstLaunch + 3);
  // 1e30 hours is about 3.6e40 ticks, far above the int64 limit of about 9.2e18, so the deadline
  // stops at the maximum.
  EXPECT_EQ(Car("c", LockType::AD, true, 1e30f).UnlockDeadline(), std::numeric_limits<int64_t>::max());

  // Here the two hours convert without trouble and it is the sum that would overflow: the first
  // launch lies one hour below the maximum. The result must stop at the maximum, not wrap to a
  // date in the past.
  PlayerInfo::SetFirstLaunchDate(std::numeric_limits<int64_t>::max() - kHour);
  EXPECT_EQ(Car("c", LockType::AD, true, 2).UnlockDeadline(), std::numeric_limits<int64_t>::max());
}

TEST_F(CarAvailabilityTest, SetAvailableStoresTheEntryAndFalseHoldsUntilTheDeadline) {
  const ContentSettings::CarState car = Car("ranger", LockType::AD, true, 72);
  clock.Set(kFirstLaunch + kHour);
  ASSERT_FALSE(car.Available());

  car.SetAvailable(true);
  EXPECT_EQ(store.GetInt(AvailabilityKey("ranger")), 1);
  EXPECT_TRUE(car.Available());
  EXPECT_FALSE(Car("breeze", LockType::AD, true, 72).Available());  // the entry is per car

  // False writes -1 over the entry instead of removing it. It takes back an early unlock but is no
  // permanent lock: once the deadline comes, the car opens with the -1 still stored.
  car.SetAvailable(false);
  EXPECT_EQ(store.GetInt(AvailabilityKey("ranger")), -1);
  EXPECT_FALSE(car.Available());
  EXPECT_EQ(store.Keys().size(), 3u);  // the two first-launch halves and this entry

  clock.Set(car.UnlockDeadline());
  EXPECT_TRUE(car.Available());
}

TEST(ContentSettingsFind, FirstExactMatch) {
  ContentSettings catalogue;
  catalogue.cars = {Car(""), Car("comet"), Car("breeze"), Car("comet")};
  // Two entries share the id "comet", and the name tells them apart in the data.
  catalogue.cars[3].name = "second comet";

  EXPECT_EQ(catalogue.FindCarById(""), nullptr);  // even though an entry has the empty id
  EXPECT_EQ(catalogue.FindCarById("Comet"), nullptr);
  EXPECT_EQ(catalogue.FindCarById("comet "), nullptr);
  EXPECT_EQ(catalogue.FindCarById("ranger"), nullptr);
  // Compares addresses: the result points into the catalogue's own list, at the earlier of the two
  // entries, and is not a copy.
  EXPECT_EQ(catalogue.FindCarById("comet"), &catalogue.cars[1]);
  EXPECT_EQ(catalogue.FindCarById("breeze"), &catalogue.cars[2]);
}

// Takes the car objects separated by commas, without the enclosing brackets, and wraps them in the
// asset form the loader reads.
std::string Catalogue(const std::string& carsJson) {
  return R"({"asset": "ContentSettings", "fields": {"cars": [)" + carsJson + "]}}";
}

class ContentSettingsLoadTest : public CoreFixture {
protected:
  ContentSettingsLoadTest() {
    // The types are registered before the runtime exists, so they are known by the time a test
    // loads an asset or a prefab that uses them.
    RegisterGameTypes();
    runtime = std::make_unique<eng::Runtime>(eng::RuntimeConfig{content.Dir()});
  }
  // Ends the runtime while the content folder and the base fixture's state still exist.
  ~ContentSettingsLoadTest() override { runtime.reset(); }

  testsupport::TempContent content{"content"};
  std::unique_ptr<eng::Runtime> runtime;
};

TEST_F(ContentSettingsLoadTest, LoadsOnceAndAgainAfterUnload) {
  content.Write("resources/Content/Content.json", Catalogue(R"({"id": "comet"}, {"id": "breeze"})"));
  ContentSettings* first = ContentSettings::Instance();
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->cars.size(), 2u);
  EXPECT_EQ(first->cars[0].id, "comet");
  EXPECT_EQ(first->cars[1].id, "breeze");

  // The file now holds a different car, so an unchanged pointer shows the cached catalogue was
  // returned.
  content.Write("resources/Content/Content.json", Catalogue(R"({"id": "ranger"})"));
  EXPECT_EQ(ContentSettings::Instance(), first);  // cached: the file is not read again

  // From here on `first` is left alone, since the object it points to may end with the unload.
  runtime->UnloadAsset(ContentSettings::SETTINGS_FILE);
  ContentSettings* reloaded = ContentSettings::Instance();
  ASSERT_NE(reloaded, nullptr);
  ASSERT_EQ(reloaded->cars.size(), 1u);
  EXPECT_EQ(reloaded->cars[0].id, "ranger");
  EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(ContentSettingsLoadTest, NoneWhenMissingOrAnotherAsset) {
  EXPECT_EQ(ContentSettings::Instance(), nullptr);

  content.Write("resources/Content/Content.json", R"({"asset": "MultiplayerSettings", "fields": {}})");
  EXPECT_EQ(ContentSettings::Instance(), nullptr);
  // Asked twice so that a file of the wrong asset type gives none on a repeated call as well as on
  // the first.
  EXPECT_EQ(ContentSettings::Instance(), nullptr);
}

class CarCopyTest : public ContentSettingsLoadTest {
protected:
  CarCopyTest() {
    // The prefab root sits away from the origin so a copy that kept it would show.
    content.Write("resources/Cars/Plain.json", R"({"objects": [{"name": "Plain", "position": [5, 0, 0],
        "children": [{"name": "Body"}]}]})");
    content.Write("resources/Cars/Held.json", R"({"objects": [{"name": "Held",
        "components": [{"type": "CarStateHolder", "fields": {}}]}]})");
    // The first car uses a prefab without a holder for the game and one with an empty holder for
    // the garage. The second car names no model at all.
    content.Write("resources/Content/Content.json",
                  Catalogue(R"({"id": "plain", "gameModel": "prefab:Cars/Plain", "garageModel": "prefab:Cars/Held"},
                               {"id": "empty"})"));
  }
};

TEST_F(CarCopyTest, CopyIsPlacedUnderTheParentAndCarriesItsEntry) {
  const ContentSettings* catalogue = ContentSettings::Instance();
  ASSERT_NE(catalogue, nullptr);
  const ContentSettings::CarState& car = catalogue->cars[0];
  eng::SceneObject& parent = runtime->CreateObject("Stand");
  // The parent is moved and turned so that local and world placement differ. A copy placed in
  // world space would fail the local checks below.
  parent.SetLocalPosition({10, 0, 0});
  parent.SetLocalEuler({0, 90, 0});
  const eng::Vec3 position{1, 2, 3};
  const eng::Quat rotation = eng::Quat::AngleAxis(30, {0, 1, 0});

  struct Case {
    const char* name;
    // A pointer to member lets one loop run the same checks on both copy methods.
    eng::SceneObject* (ContentSettings::CarState::*make)(eng::Vec3, eng::Quat, eng::SceneObject*) const;
    const char* prefab;
  };
  const Case cases[] = {
      {"game model, prefab without a holder", &ContentSettings::CarState::InstantiateGameModel, "Cars/Plain"},
      {"garage model, prefab with a holder", &ContentSettings::CarState::InstantiateGarageModel, "Cars/Held"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eng::SceneObject* copy = (car.*c.make)(position, rotation, &parent);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Parent(), &parent);
    EXPECT_EQ(copy->LocalPosition(), position);
    const eng::Quat q = copy->LocalRotation();
    // A quaternion and its negative describe the same rotation, so the absolute dot product is
    // compared with 1 instead of the components one by one.
    EXPECT_NEAR(std::abs(q.x * rotation.x + q.y * rotation.y + q.z * rotation.z + q.w * rotation.w), 1.0f, 1e-5f);

    const auto holders = copy->GetAll<CarStateHolder>();
    // Exactly one holder in both cases: it is added when the prefab has none, and the existing one
    // is filled when it does.
    ASSERT_EQ(holders.size(), 1u);
    ASSERT_TRUE(holders[0]->state.has_value());
    EXPECT_EQ(holders[0]->state->id, "plain");

    // The prefab itself stays as authored.
    const eng::SceneObject* prefab = runtime->LoadTemplate(c.prefab);
    ASSERT_NE(prefab, nullptr);
    const CarStateHolder* prefabHolder = prefab->Get<CarStateHolder>();
    // A state written to the shared prefab instead of the copy would show here.
    EXPECT_TRUE(prefabHolder == nullptr || !prefabHolder->state.has_value());
  }
  EXPECT_EQ(parent.ChildCount(), 2u);
  // Child 0 is the copy from the first row, and finding "Body" shows that the prefab's children
  // were copied too.
  EXPECT_NE(parent.Child(0)->FindChild("Body"), nullptr);
  EXPECT_TRUE(Errors().empty()) << Errors().front();
}

TEST_F(CarCopyTest, NoCopyWithoutAModel) {
  const ContentSettings* catalogue = ContentSettings::Instance();
  ASSERT_NE(catalogue, nullptr);
  const ContentSettings::CarState& car = catalogue->cars[1];
  EXPECT_EQ(car.InstantiateGameModel({}, eng::Quat::Identity(), nullptr), nullptr);
  EXPECT_EQ(car.InstantiateGarageModel({}, eng::Quat::Identity(), nullptr), nullptr);
  // A missing model is reported in the log as well as by the null result.
  EXPECT_FALSE(Errors().empty());
}

// The shipped catalogue: what the garage and the driving session rely on.
TEST(ShippedCatalogue, LoadsWithUniqueCarsWhoseModelsResolve) {
  eng::log::SetEcho(false);
  // Capture starts before the runtime is built, so errors logged while it starts or loads are
  // counted at the end.
  eng::LogCapture log;
  RegisterGameTypes();
  eng::Runtime runtime(eng::RuntimeConfig{testsupport::GameContentDir()});
  const ContentSettings* catalogue = ContentSettings::Instance();
  ASSERT_NE(catalogue, nullptr);
  ASSERT_GE(catalogue->cars.size(), 3u);

  std::set<std::string> ids;
  std::set<LockType> locks;
  for (const ContentSettings::CarState& car : catalogue->cars) {
    SCOPED_TRACE(car.id);
    EXPECT_FALSE(car.id.empty());
    EXPECT_TRUE(ids.insert(car.id).second) << "duplicate id";
    locks.insert(car.lockType);
    // get() must yield an object, so a model reference that leads nowhere fails for the car named
    // in the trace.
    EXPECT_NE(car.gameModel.get(), nullptr);
    EXPECT_NE(car.garageModel.get(), nullptr);
  }
  // The set keeps each lock type once, so a count of 1 means at least one car has it. Achievement
  // locks are not required.
  EXPECT_EQ(locks.count(LockType::NONE), 1u);
  EXPECT_EQ(locks.count(LockType::MONEY), 1u);
  EXPECT_EQ(locks.count(LockType::AD), 1u);
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 0u);
}

}  // namespace
