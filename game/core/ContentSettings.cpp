// The car catalogue, each car's availability rule, and car copies that carry their entry.
#include "core/ContentSettings.h"

#include "core/HashedKey.h"
#include "core/PlayerInfo.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"
#include "engine/services.h"


// Holds the list of cars and decides which of them the player may use, from a flag in the store
// and a time hold counted from the first launch. A car is looked up by id, and its models are
// cloned into the scene with a CarStateHolder that carries a copy of its entry. The settings
// objects are loaded through the current runtime, so callers must be ready for null when there is
// none.
void ContentSettings::CarState::Describe(eng::TypeBuilder<CarState>& t) {
  t.Field("name", &CarState::name).Field("icon", &CarState::icon).Field("localizedId", &CarState::localizedId);
  t.Field("id", &CarState::id).Field("unlockByTimeIgnoreLockType", &CarState::unlockByTimeIgnoreLockType);
  t.Field("unlockHours", &CarState::unlockHours).Field("gameModel", &CarState::gameModel);
  t.Field("garageModel", &CarState::garageModel).Field("lockType", &CarState::lockType).Field("cost", &CarState::cost);
  t.Field("achievement", &CarState::achievement).Field("enginePower", &CarState::enginePower);
}

// The key is built from the id, so changing a car's id loses the flag stored for it.
std::string ContentSettings::CarState::UniquePrefsTag() const { return HashedKey("car_available_" + id); }

int64_t ContentSettings::CarState::UnlockDeadline() const {
  // Both steps work on ticks, and the saturating addition keeps a very large unlockHours from
  // wrapping into the past.
  return eng::SaturatingAddTicks(PlayerInfo::FirstLaunchDate(), eng::ScaledTicks(unlockHours, eng::kTicksPerHour));
}

bool ContentSettings::CarState::Available() const {
  // The hold ends at the deadline itself, since the comparison is strict.
  const bool held = unlockByTimeIgnoreLockType && UnlockDeadline() > eng::services::UtcNowTicks();
  switch (lockType) {
    case LockType::MONEY:
    case LockType::ACHIEVEMENT:
    // A missing flag reads as -1, so a car that was never granted depends on held alone.
    case LockType::AD: return eng::services::Store().GetInt(UniquePrefsTag(), -1) == 1 || !held;
    default: return true;
  }
}

void ContentSettings::CarState::SetAvailable(bool available) const {
  // Writes -1 for unavailable, the same value Available gets when nothing is stored.
  eng::services::Store().SetInt(UniquePrefsTag(), available ? 1 : -1);
}

eng::SceneObject* ContentSettings::CarState::InstantiateModel(const eng::SceneObject* model, eng::Vec3 position,
                                                              eng::Quat rotation, eng::SceneObject* parent) const {
  eng::Runtime* rt = eng::Runtime::Current();
  if (!model || !rt) {
    eng::log::Error("CarState: car " + id + " has no model to copy");
    return nullptr;
  }
  eng::SceneObject* copy = rt->Clone(*model, position, rotation, parent);
  CarStateHolder* holder = copy->Get<CarStateHolder>();
  // A model that already has a holder keeps that one, so the copy does not end up with two.
  if (!holder) holder = &copy->Add<CarStateHolder>();
  // Copied by value: later changes to the catalogue entry do not reach this object.
  holder->state = *this;
  return copy;
}

eng::SceneObject* ContentSettings::CarState::InstantiateGameModel(eng::Vec3 position, eng::Quat rotation,
                                                                  eng::SceneObject* parent) const {
  return InstantiateModel(gameModel.get(), position, rotation, parent);
}

eng::SceneObject* ContentSettings::CarState::InstantiateGarageModel(eng::Vec3 position, eng::Quat rotation,
                                                                    eng::SceneObject* parent) const {
  return InstantiateModel(garageModel.get(), position, rotation, parent);
}

void ContentSettings::Describe(eng::TypeBuilder<ContentSettings>& t) { t.Field("cars", &ContentSettings::cars); }

ContentSettings* ContentSettings::Instance() {
  eng::Runtime* rt = eng::Runtime::Current();
  if (!rt) return nullptr;
  return rt->Load<ContentSettings>(SETTINGS_FILE);
}

const ContentSettings::CarState* ContentSettings::FindCarById(std::string_view carId) const {
  // An empty id finds nothing, even if some entry's id is empty. With duplicate ids the first
  // entry wins, and the pointer returned is valid only while cars is not resized.
  if (carId.empty()) return nullptr;
  for (const CarState& c : cars)
    if (c.id == carId) return &c;
  return nullptr;
}

void CarStateHolder::Describe(eng::TypeBuilder<CarStateHolder>& t) { t.Field("state", &CarStateHolder::state); }

void CarLocked::Describe(eng::TypeBuilder<CarLocked>& t) {
  t.Field("carLocked", &CarLocked::carLocked).Field("carPrice", &CarLocked::carPrice).Field("carIndex", &CarLocked::carIndex);
}

void MultiplayerSettings::Describe(eng::TypeBuilder<MultiplayerSettings>& t) {
  t.Field("version", &MultiplayerSettings::version).Field("maxPlayersInRoom", &MultiplayerSettings::maxPlayersInRoom);
}

MultiplayerSettings* MultiplayerSettings::Instance() {
  eng::Runtime* rt = eng::Runtime::Current();
  return rt ? rt->Load<MultiplayerSettings>(SETTINGS_FILE) : nullptr;
}
