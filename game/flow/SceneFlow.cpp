// Changing scene through the loading scene, and the scene handover.
#include "flow/SceneFlow.h"

#include <cmath>

#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "engine/ui.h"

namespace Zev {
namespace {
/// Holds the current pending load so clear() can swap in a fresh one while the loading scene
/// keeps the old one.
struct StorageSlot {
  std::shared_ptr<SceneLoader::Storage> current = std::make_shared<SceneLoader::Storage>();
};

StorageSlot* Slot() {
  eng::Runtime* rt = eng::Runtime::Current();
  return rt ? &rt->Single<StorageSlot>() : nullptr;
}
}  // namespace

std::shared_ptr<SceneLoader::Storage> SceneLoader::Storage::Instance() {
  StorageSlot* s = Slot();
  return s ? s->current : std::make_shared<Storage>();
}

void SceneLoader::Storage::clear() {
  if (StorageSlot* s = Slot()) s->current = std::make_shared<Storage>();
}

void SceneLoader::LoadScene(ZevScene scene, bool usePreloader, bool async) {
  LoadScene(static_cast<int32_t>(scene), usePreloader, async);
}

void SceneLoader::LoadScene(int32_t buildSceneIndex, bool usePreloader, bool async) {
  eng::Runtime* rt = eng::Runtime::Current();
  ENG_CHECK(rt != nullptr, return, "SceneLoader::LoadScene: no runtime");
  // Refused here, before the loading scene starts: once there, a target that cannot load would
  // leave the player on the loading screen for good.
  if (buildSceneIndex < 0 || static_cast<size_t>(buildSceneIndex) >= rt->SceneList().size()) {
    eng::log::Error("SceneLoader::LoadScene: no scene number " + std::to_string(buildSceneIndex) +
                    " in the scene list; staying in the current scene");
    return;
  }
  if (usePreloader) {
    std::shared_ptr<Storage> pending = Storage::Instance();
    pending->sceneIndex = buildSceneIndex;
    pending->loadScene = true;
    rt->LoadSceneAsync(static_cast<int>(ZevScene::PRELOADER));
  } else if (async) {
    rt->LoadSceneAsync(buildSceneIndex);
  } else {
    rt->LoadScene(buildSceneIndex);
  }
}

void SceneLoader::Describe(eng::TypeBuilder<SceneLoader>& t) {
  t.Field("progress", &SceneLoader::progress).Field("progressBar", &SceneLoader::progressBar).Field("progressLabel", &SceneLoader::progressLabel);
}

void SceneLoader::OnStart() {
  std::shared_ptr<Storage> pending = Storage::Instance();
  if (!pending->loadScene) return;  // opened without a pending load: stay here
  StartRoutine(LoadPending(std::move(pending)));
}

eng::Routine SceneLoader::LoadPending(std::shared_ptr<Storage> pending) {
  Storage::clear();
  std::shared_ptr<eng::SceneLoad> op = World().LoadSceneAsync(pending->sceneIndex);
  while (op && !op->Done()) {
    progress = op->Progress();
    ShowProgress();
    co_await eng::Wait::NextFrame();
  }
}

void SceneLoader::ShowProgress() {
  if (eng::SceneObject* bar = progressBar.get())
    if (auto* image = bar->Get<eng::ui::Image>()) image->fillAmount = progress;
  if (eng::SceneObject* label = progressLabel.get())
    if (auto* text = label->Get<eng::ui::Text>()) text->text = std::to_string(static_cast<int>(std::lround(progress * 100))) + "%";
}

}  // namespace Zev

std::optional<GameType> GameTypeFromName(std::string_view name) {
  for (int i = 0; i <= 3; ++i)
    if (name == GameTypeName(static_cast<GameType>(i))) return static_cast<GameType>(i);
  return std::nullopt;
}

const char* GameTypeName(GameType type) {
  switch (type) {
    case GameType::FREE_RIDE: return "FREE_RIDE";
    case GameType::RACE: return "RACE";
    case GameType::MULTIPLAYER_FREE_RIDE: return "MULTIPLAYER_FREE_RIDE";
    case GameType::MULTIPLAYER_RACE: return "MULTIPLAYER_RACE";
  }
  return "FREE_RIDE";
}

SceneTransaction& SceneTransaction::Instance() {
  eng::Runtime* rt = eng::Runtime::Current();
  if (rt) return rt->Single<SceneTransaction>();
  static SceneTransaction orphan;  // only reached without a runtime, by a misuse
  eng::log::Error("SceneTransaction::Instance: no runtime");
  return orphan;
}
