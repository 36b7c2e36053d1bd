// Scene numbering, the one way of changing scene (through the loading scene), and the in-memory
// handover that carries the player's choices into a driving level.
#pragma once

#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/runtime.h"

namespace Zev {

/// The scene numbers: positions in the game's scene list.
enum class ZevScene : int32_t {
  INIT = 0,
  MENU = 1,
  GARAGE = 2,
  LEVEL_1 = 3,
  LEVEL_2 = 4,
  LEVEL_3 = 5,
  SELECT_LEVEL = 6,
  PRELOADER = 7,
};

/// The scene list in number order.
inline constexpr const char* kSceneNames[] = {"Init", "Menu", "Garage", "Level1", "Level2", "Level3", "SelectLevel", "Preloader", "DrivingTest", "PaintTest", "PaintMode", "Game", "scene"};

/// Changes scene; as a component in the loading scene it carries out the pending load.
class SceneLoader : public eng::Component {
  ENG_TYPE_NAMED(SceneLoader, eng::Component, "SceneLoader")

  /// The target a load through the loading scene waits in; a process-wide single object.
  struct Storage {
    int32_t sceneIndex = 0;
    bool loadScene = false;
    /// The current pending load (made on first use).
    static std::shared_ptr<Storage> Instance();
    /// Replaces the pending load by a fresh, empty one; holders of the old one keep it.
    static void clear();
  };

  static void LoadScene(ZevScene scene, bool usePreloader, bool async);
  static void LoadScene(int32_t buildSceneIndex, bool usePreloader, bool async);

  /// Progress of the target's load, 0..1, for the loading scene's bar; shown on these when set.
  float progress = 0;
  eng::Ref<eng::SceneObject> progressBar;  // an Image whose fill follows the progress
  eng::Ref<eng::SceneObject> progressLabel;  // a Text showing the percentage

  void OnStart() override;
  static void Describe(eng::TypeBuilder<SceneLoader>& t);

private:
  eng::Routine LoadPending(std::shared_ptr<Storage> pending);
  void ShowProgress();
};

}  // namespace Zev

enum class GameType : int32_t { FREE_RIDE = 0, RACE = 1, MULTIPLAYER_FREE_RIDE = 2, MULTIPLAYER_RACE = 3 };

/// The GameType named exactly by text, if any.
std::optional<GameType> GameTypeFromName(std::string_view name);
const char* GameTypeName(GameType type);

/// The scene handover: values of any type by text key, kept in memory for the whole process and
/// never persisted or cleared by the game.
class SceneTransaction {
public:
  static constexpr const char* LOADING_LEVEL_TAG = "level";
  static constexpr const char* GAME_TYPE_TAG = "game_type";
  static constexpr const char* SPAWN_POS_TAG = "spawn_pos";

  static SceneTransaction& Instance();

  template <class T>
  void Put(const std::string& key, T value) {
    values_[key] = std::move(value);
  }
  /// Characters are kept as a std::string, so GetString finds them.
  void Put(const std::string& key, const char* value) { Put(key, std::string(value ? value : "")); }
  void Put(const std::string& key, std::string_view value) { Put(key, std::string(value)); }
  /// The value under key when it holds a T, else def.
  template <class T>
  T Get(const std::string& key, T def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (const T* v = std::any_cast<T>(&it->second)) return *v;
    return def;
  }
  int32_t GetInt(const std::string& key, int32_t def) const { return Get<int32_t>(key, def); }
  std::string GetString(const std::string& key, std::string def) const { return Get<std::string>(key, std::move(def)); }
  float GetFloat(const std::string& key, float def) const { return Get<float>(key, def); }
  /// Get, then removes the key.
  template <class T>
  T Pop(const std::string& key, T def) {
    T v = Get<T>(key, std::move(def));
    values_.erase(key);
    return v;
  }
  bool ContainsKey(const std::string& key) const { return values_.count(key) != 0; }
  bool Remove(const std::string& key) { return values_.erase(key) != 0; }
  void Clear() { values_.clear(); }

private:
  std::map<std::string, std::any> values_;
};
