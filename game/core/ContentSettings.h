// The car catalogue: every car of the game with its models, lock and unlock timer, and the small
// components that tie a car object in a scene to its catalogue entry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/scene_object.h"

class ContentSettings : public eng::Asset {
  ENG_TYPE(ContentSettings, eng::Asset)

  static constexpr const char* SETTINGS_FILE = "Content/Content";
  static constexpr const char* FOLDER_NAME = "Content";
  static constexpr const char* FILE_NAME = "Content";

  /// How a car is locked (not the colour lock kinds of the tuning).
  enum class LockType : int32_t { NONE = 0, MONEY = 1, ACHIEVEMENT = 2, AD = 4 };

  /// One catalogue entry.
  struct CarState {
    ENG_STRUCT_NAMED(CarState, "ContentSettings.CarState")
    std::string name;         // display name
    std::string icon;         // resource path of its picture
    std::string localizedId;  // id for translated texts
    std::string id;           // unique id: the catalogue key and part of its settings keys
    bool unlockByTimeIgnoreLockType = false;
    float unlockHours = 0;    // hours after the first launch when its timer lets it go
    eng::Ref<eng::SceneObject> gameModel;    // the drivable car (a prefab)
    eng::Ref<eng::SceneObject> garageModel;  // the display model of the garage (a prefab)
    LockType lockType = LockType::NONE;
    int32_t cost = 0;
    std::string achievement;
    int32_t enginePower = 0;

    /// Whether the player may drive it now: its lock, its availability entry and its unlock timer.
    bool Available() const;
    /// Stores 1 (true) or -1 (false) in its availability entry.
    void SetAvailable(bool available) const;
    /// Ticks when its unlock timer lets it go: the first launch plus unlockHours.
    int64_t UnlockDeadline() const;
    /// A copy of gameModel / garageModel under parent with this local placement, carrying this
    /// entry in its CarStateHolder. Null when the model is missing.
    eng::SceneObject* InstantiateGameModel(eng::Vec3 position, eng::Quat rotation, eng::SceneObject* parent) const;
    eng::SceneObject* InstantiateGarageModel(eng::Vec3 position, eng::Quat rotation, eng::SceneObject* parent) const;

    static void Describe(eng::TypeBuilder<CarState>& t);

  private:
    std::string UniquePrefsTag() const;
    eng::SceneObject* InstantiateModel(const eng::SceneObject* model, eng::Vec3 position, eng::Quat rotation,
                                       eng::SceneObject* parent) const;
  };

  std::vector<CarState> cars;

  /// The catalogue, loaded from SETTINGS_FILE on first use or after it was unloaded; null when
  /// there is none or the resource is not a catalogue.
  static ContentSettings* Instance();
  /// The first entry with exactly this id; null for an empty id or none found.
  const CarState* FindCarById(std::string_view id) const;

  static void Describe(eng::TypeBuilder<ContentSettings>& t);
};

/// The catalogue entry of the car object it sits on.
class CarStateHolder : public eng::Component {
  ENG_TYPE(CarStateHolder, eng::Component)
  std::optional<ContentSettings::CarState> state;
  static void Describe(eng::TypeBuilder<CarStateHolder>& t);
};

/// Scene data of a car object that the parts tuning reads.
class CarLocked : public eng::Component {
  ENG_TYPE(CarLocked, eng::Component)
  bool carLocked = false;
  int32_t carPrice = 0;
  int32_t carIndex = 0;
  static void Describe(eng::TypeBuilder<CarLocked>& t);
};

/// Settings of the multiplayer modes; nothing in the single-player game consults them.
class MultiplayerSettings : public eng::Asset {
  ENG_TYPE(MultiplayerSettings, eng::Asset)
  static constexpr const char* SETTINGS_FILE = "Content/Multiplayer";
  std::string version = "1.0";
  int32_t maxPlayersInRoom = 5;
  static MultiplayerSettings* Instance();
  static void Describe(eng::TypeBuilder<MultiplayerSettings>& t);
};
