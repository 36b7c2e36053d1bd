// Booting the game: store, settings file, type registry, scene list, start-up scene.
#include "game_host.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <optional>

#include "GameTypes.h"
#include "core/Utilities.h"
#include "flow/GameController3.h"
#include "engine/adverts.h"
#include "engine/audio_backend.h"
#include "engine/input.h"
#include "engine/json_text.h"
#include "engine/overlay_settings_store.h"
#include "engine/physics.h"
#include "engine/reflect_codec.h"
#include "engine/render.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "flow/SceneFlow.h"
#include "settings/PlayerSettings.h"
#include "settings/ProfileFormat.h"

namespace {
/// Reads the game's settings file: values a deployment may change without a new build. The
/// connection probe goes into `runtime`; the advert network's values are read before any advert
/// service starts.
void ApplyGameSettings(const std::string& path, eng::Runtime& runtime) {
  std::string error;
  const std::optional<std::string> text = eng::ReadFileCapped(path, eng::kMaxSettingsFileBytes, error);
  if (!text) {
    if (error == "missing") eng::log::Warning("Game settings: " + path + " not found; using built-in values");
    else eng::log::Error("Game settings: " + path + " " + error + "; using built-in values");
    return;
  }
  ApplyGameSettingsText(*text, path, runtime);
}
}  // namespace

void ApplyGameSettingsText(std::string_view text, const std::string& path, eng::Runtime& runtime) {
  std::string error;
  eng::Json doc;
  if (!eng::ParseJsonText(text, doc, error)) {
    eng::log::Error("Game settings: " + path + " is not valid JSON (" + error + "); using built-in values");
    return;
  }
  if (!doc.is_object()) {
    eng::log::Error("Game settings: " + path + " is not a JSON object; using built-in values");
    return;
  }
  auto text10 = [&](const char* section, const char* key, std::string& target) {
    if (!doc.contains(section) || !doc[section].contains(key)) return;
    const eng::Json& v = doc[section][key];
    if (!v.is_string() || v.get<std::string>().empty()) {
      eng::log::Error(std::string("Game settings: ") + section + "." + key + " must be a non-empty text; keeping the built-in value");
      return;
    }
    target = v.get<std::string>();
  };
  text10("wallet", "salt", Utilities::randomString);
  text10("wallet", "verifyKey", Utilities::moneyVerifyField);
  ConnectionProbe& probe = runtime.Single<ConnectionProbe>();
  text10("connection", "probeAddress", probe.address);
  if (doc.contains("connection") && doc["connection"].contains("timeoutSeconds")) {
    const eng::Json& v = doc["connection"]["timeoutSeconds"];
    // A probe that waits more than ten minutes (or under a millisecond) is a typing slip.
    if (!v.is_number() || !(v.get<double>() > 0))
      eng::log::Error("Game settings: connection.timeoutSeconds must be a positive number; keeping the built-in value");
    else if (v.get<double>() < 0.001 || v.get<double>() > 600)
      eng::log::Warning("Game settings: connection.timeoutSeconds " + v.dump() + " is outside 0.001..600; keeping the built-in value");
    else
      probe.timeoutSeconds = v.get<float>();
  }
  if (doc.contains("adverts")) eng::adverts::ReadNetworkConfig(doc["adverts"], eng::adverts::DefaultNetworkConfig());
}

std::string InstalledContentDir(const std::string& programPath) {
  if (programPath.empty()) return {};
  namespace fs = std::filesystem;
  std::error_code ec;
  // <prefix>/bin/zevdrive finds <prefix>/share/zevdrive/content.
  const fs::path dir = fs::path(programPath).parent_path().parent_path() / ZEV_INSTALLED_CONTENT;
  if (!fs::is_directory(dir, ec) || !fs::exists(dir / "scenes", ec)) return {};
  return dir.lexically_normal().string();
}

std::string DefaultContentDir() {
  if (const char* env = std::getenv("ZEV_CONTENT_DIR"); env && *env) return env;
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (std::string installed = ec ? std::string() : InstalledContentDir(self.string()); !installed.empty()) return installed;
  return ZEV_DEFAULT_CONTENT_DIR;
}

GameHost::GameHost(HostOptions options) : options_(std::move(options)) {}

GameHost::~GameHost() {
  runtime_.reset();
  binding_.reset();
  store_.reset();
}

bool GameHost::Boot(std::string& error, const PlatformSetUp& platform) {
  // Whatever start-up logs reaches the console's first `log`, the headless summary and standard
  // error, even when the console has turned the echo off.
  eng::LogCapture startUp;
  const bool ok = BootLogged(error, platform);
  for (const eng::LogLine& l : startUp.Lines())
    if (l.level >= eng::LogLevel::Warning) startUpLines_.push_back(l);
  return ok;
}

bool GameHost::BootLogged(std::string& error, const PlatformSetUp& platform) {
  contentDir_ = options_.contentDir.empty() ? DefaultContentDir() : options_.contentDir;
  std::string unsavedReason;
  if (options_.memoryStore) {
    store_ = std::make_unique<eng::MemorySettingsStore>();
  } else {
    const std::string path = options_.storePath.empty() ? eng::DefaultSettingsStorePath() : options_.storePath;
    eng::LogCapture opening;
    store_ = eng::OpenDurableSettingsStore(path);
    if (!store_) {
      // The game still starts: on a store that forgets, with the player told, and the file that
      // could not be opened left exactly as it is.
      std::string why = "it cannot be opened";
      for (const eng::LogLine& l : opening.Lines())
        if (l.level == eng::LogLevel::Error) why = l.message.rfind("settings store: ", 0) == 0 ? l.message.substr(16) : l.message;
      unsavedReason = "Progress will not be saved: " + why;
      eng::log::Error("Profile: " + (path.empty() ? std::string("no place for it") : path) +
                      " cannot be opened; playing on a store that forgets at exit");
      store_ = std::make_unique<eng::MemorySettingsStore>();
    }
  }
  // A profile from a newer build is read but never written: this build might damage what it
  // does not know. An older one is brought up to this build's format first.
  if (ProfileFormat::Open(*store_) == ProfileFormat::Outcome::Newer) {
    store_ = std::make_unique<eng::OverlaySettingsStore>(std::move(store_));
    profileReadOnly_ = true;
  }
  binding_ = std::make_unique<eng::services::Binding>(*store_, clock_);

  RegisterGameTypes();
  eng::RuntimeConfig config;
  config.contentDir = contentDir_;
  runtime_ = std::make_unique<eng::Runtime>(config);
  runtime_->Single<eng::StoreStatus>().unsavedReason = unsavedReason;
  ApplyGameSettings(options_.configPath.empty() ? contentDir_ + "/game_settings.json" : options_.configPath, *runtime_);
  // Scenes may name physics, render and sound components whatever the back-ends are.
  eng::InstallPhysics(*runtime_);
  eng::RegisterRenderTypes();
  eng::RegisterAudioTypes();
  // Tweens before the UI pass and the renderer, so tweened values are drawn in the same frame.
  eng::tween::Install(*runtime_);
  // Lays out the scenes' canvases, feeds them input and fills the frame's 2-D draw list.
  eng::InstallUi(*runtime_);
  if (platform) {
    platform(*runtime_);
  } else {
    eng::InstallRenderer(*runtime_, eng::CreateNullRenderer());
    eng::audio::InstallNull(*runtime_);
  }
  runtime_->Single<ProfileStatus>().readOnly = profileReadOnly_;
  // The player's settings before the first scene: bindings, feel, window, picture and sound.
  PlayerSettings::ApplyAll(*runtime_);
  runtime_->SetSceneList(std::vector<std::string>(std::begin(Zev::kSceneNames), std::end(Zev::kSceneNames)));
  if (!runtime_->LoadScene(static_cast<int>(Zev::ZevScene::INIT))) {
    error = "the start-up scene cannot be loaded from " + contentDir_;
    return false;
  }
  Step(1);
  if (runtime_->ActiveScene().Index() != static_cast<int>(Zev::ZevScene::INIT)) {
    error = "the start-up scene did not load from " + contentDir_;
    return false;
  }
  return true;
}

void GameHost::Step(int frames, double fps) {
  const double dt = fps > 0 ? 1.0 / fps : 1.0 / 60.0;
  for (int i = 0; i < frames && !runtime_->QuitRequested(); ++i) {
    runtime_->Frame(dt);
    // No window feeds the input: move its edges on after each frame, so what a test or the
    // console sets between steps is what the next frame sees.
    runtime_->Single<eng::Input>().BeginFrame();
    clock_.Advance(dt);
    ++frames_;
    NoteScene();
  }
}

bool GameHost::SettleSceneChange(int maxFrames, double fps) {
  for (int i = 0; i < maxFrames; ++i) {
    if (!runtime_->SceneChangePending()) return true;
    Step(1, fps);
  }
  return !runtime_->SceneChangePending();
}

void GameHost::NoteScene() {
  const std::string& name = runtime_->ActiveScene().Name();
  if (!visited_.empty() && visited_.back() == name) return;
  // Only the latest changes are kept: a long session must not grow with every scene it enters.
  if (visited_.size() >= kMaxScenesVisited) visited_.erase(visited_.begin(), visited_.begin() + kMaxScenesVisited / 2);
  visited_.push_back(name);
}
