// The start-up scene, the main menu and the level selection.
#include "flow/MenuControllers.h"

#include <cmath>

#include "core/ContentSettings.h"
#include "core/EConstants.h"
#include "core/PlayerInfo.h"
#include "engine/controls.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"
#include "engine/services.h"
#include "vehicle/VehicleSettings.h"

namespace {
// Runs the scenes around the choice of a level: the main menu, the level selection, delayed scene
// loading and the opening logo, plus small components for screen sleep, build data and links. Game
// type and start point go into the scene handover, where the level reads them when it starts. A
// level button does not load its scene itself; it sends its object to the one tagged as main, and
// the selection turns the scene name into a list position and loads it. Saved settings decide
// which levels are locked and, if asked, which scene is loaded.
void Show(const eng::Ref<eng::SceneObject>& o, bool shown) {
  if (eng::SceneObject* p = o.get()) p->SetActive(shown);
}
}  // namespace

// ---- MainMenuController -----------------------------------------------------------------------------

void MainMenuController::Describe(eng::TypeBuilder<MainMenuController>& t) {
  t.Field("garageLevel", &MainMenuController::garageLevel).Field("vkLink", &MainMenuController::vkLink);
  t.Field("fbLink", &MainMenuController::fbLink).Field("menuPanel", &MainMenuController::menuPanel);
  t.Field("loadingLbl", &MainMenuController::loadingLbl).Field("exitPanel", &MainMenuController::exitPanel);
  t.Field("btnTryOurGames", &MainMenuController::btnTryOurGames).Field("isAdmin", &MainMenuController::isAdmin);
  t.Field("moreGamesLink", &MainMenuController::moreGamesLink).Field("rateLink", &MainMenuController::rateLink);
  t.Field("btnVk", &MainMenuController::btnVk).Field("btnFb", &MainMenuController::btnFb);
  t.Field("btnRate", &MainMenuController::btnRate).Field("linkPopup", &MainMenuController::linkPopup);
  t.Field("profileNotice", &MainMenuController::profileNotice);
  t.Method("OnBtnGarage", &MainMenuController::OnBtnGarage).Method("OnBtnExit", &MainMenuController::OnBtnExit);
  t.Method("OnBtnExitOk", &MainMenuController::OnBtnExitOk).Method("OnBtnExitCancel", &MainMenuController::OnBtnExitCancel);
  t.Method("OnBtnVk", &MainMenuController::OnBtnVk).Method("OnBtnFb", &MainMenuController::OnBtnFb);
  t.Method("OnBtnMore", &MainMenuController::OnBtnMore).Method("OnBtnRate", &MainMenuController::OnBtnRate);
  t.Method("OnBtnExitTryOurGames", &MainMenuController::OnBtnExitTryOurGames);
}

void MainMenuController::OnSetUp() {
  if (!ContentSettings::Instance()) eng::log::Error("MainMenuController: the car catalogue could not be loaded");
  // Set from the component at each set-up, so the scene's value replaces whatever the player data
  // held.
  PlayerInfo::SetIsAdmin(isAdmin);
  // Zero means that no date is recorded yet, so later launches leave the first date alone.
  if (PlayerInfo::FirstLaunchDate() == 0) PlayerInfo::SetFirstLaunchDate(eng::services::UtcNowTicks());
}

void MainMenuController::OnStart() {
  // A link button with nowhere to go would only log; the player never sees it.
  Show(btnVk, !vkLink.empty());
  Show(btnFb, !fbLink.empty());
  Show(btnTryOurGames, !moreGamesLink.empty());
  Show(btnRate, !rateLink.empty());
  // An empty reason hides the notice. Otherwise the reason replaces the notice's first text before
  // it is shown.
  const std::string& unsaved = World().Single<eng::StoreStatus>().unsavedReason;
  if (eng::SceneObject* notice = profileNotice.get()) {
    if (eng::ui::Text* line = notice->FindInChildren<eng::ui::Text>(true); line && !unsaved.empty()) line->text = unsaved;
    notice->SetActive(!unsaved.empty());
  }
}

void MainMenuController::OnBtnGarage() { Zev::SceneLoader::LoadScene(garageLevel, true, true); }
void MainMenuController::OnBtnExit() { Show(exitPanel, true); }
void MainMenuController::OnBtnExitOk() { World().Quit(); }
void MainMenuController::OnBtnExitCancel() { Show(exitPanel, false); }
void MainMenuController::OnBtnVk() { OpenLink(vkLink); }
void MainMenuController::OnBtnFb() { OpenLink(fbLink); }
void MainMenuController::OnBtnMore() { OpenLink(moreGamesLink); }
void MainMenuController::OnBtnRate() { OpenLink(rateLink); }

// Tries the browser first and falls back to showing the address. An empty link is only logged, and
// no pop-up opens.
void MainMenuController::OpenLink(const std::string& link) {
  if (link.empty()) {
    eng::log::Info("Social Group Link not defined");
    return;
  }
  if (eng::platform::OpenAddress(link)) return;
  // No browser came up (no desktop, no opener, or it failed): the address on screen is the next best.
  eng::SceneObject* popup = linkPopup.get();
  if (!popup) return;
  // This path must match the pop-up's layout. If it finds nothing, the pop-up still opens with
  // whatever text it has.
  if (eng::SceneObject* address = popup->FindChild("Box/Address"))
    if (eng::ui::Text* t = address->Get<eng::ui::Text>()) t->text = link;
  popup->SetActive(true);
}

// ---- SelectLevelController ----------------------------------------------------------------------------

void SelectLevelController::Describe(eng::TypeBuilder<SelectLevelController>& t) {
  t.Field("levels", &SelectLevelController::levels).Field("singplePlayerLevels", &SelectLevelController::singplePlayerLevels);
  t.Field("selectPanel", &SelectLevelController::selectPanel).Field("label", &SelectLevelController::label);
  t.Field("freeRideLabel", &SelectLevelController::freeRideLabel).Field("raceLabel", &SelectLevelController::raceLabel);
  t.Field("CurrentGameType", &SelectLevelController::CurrentGameType);
  t.Field("gameTypeButtons", &SelectLevelController::gameTypeButtons);
  t.Field("startPointButtons", &SelectLevelController::startPointButtons);
  t.Field("chosenColor", &SelectLevelController::chosenColor).Field("otherColor", &SelectLevelController::otherColor);
  t.Field("chosenTextColor", &SelectLevelController::chosenTextColor);
  t.Field("otherTextColor", &SelectLevelController::otherTextColor);
  t.Method("SetGameType", &SelectLevelController::SetGameType).Method("SetGameMode", &SelectLevelController::SetGameMode);
  t.Method("SetStartPoint", &SelectLevelController::SetStartPoint).Method("OnBtnBack", &SelectLevelController::OnBtnBack);
  // Both overloads go under one name, so the casts are needed to say which is meant. This one
  // takes a list position; the other takes the object that Level::OnBtnLevel sends.
  t.Method("OnBtnLevelPressed", static_cast<void (SelectLevelController::*)(int32_t)>(&SelectLevelController::OnBtnLevelPressed));
  t.Method("OnBtnLevelPressed",
           static_cast<void (SelectLevelController::*)(eng::Ref<eng::SceneObject>)>(&SelectLevelController::OnBtnLevelPressed));
}

void SelectLevelController::OnStart() {
  SceneTransaction& handover = SceneTransaction::Instance();
  // An earlier choice in the handover wins; without one, the value set on the component stays.
  CurrentGameType = handover.Get<GameType>(SceneTransaction::GAME_TYPE_TAG, CurrentGameType);
  ShowChoices();
}

// An unknown name leaves both the selection and the handover as they were, so the lit button and
// the stored type stay in step.
void SelectLevelController::SetGameType(std::string gameType) {
  std::optional<GameType> type = GameTypeFromName(gameType);
  if (!type) {
    eng::log::Warning("SelectLevelController: no game type named \"" + gameType + "\"");
    return;
  }
  CurrentGameType = *type;
  // LevelPlaceholder reads this same tag when its scene starts.
  SceneTransaction::Instance().Put(SceneTransaction::GAME_TYPE_TAG, CurrentGameType);
  ShowChoices();
}

// Unlike the game type, the driving behaviour goes straight to the vehicle settings instead of the
// handover, and no button row is redrawn.
void SelectLevelController::SetGameMode(std::string gameMode) {
  if (!VehicleSettings::Instance().SetBehaviorType(gameMode))
    eng::log::Warning("SelectLevelController: no driving behaviour named \"" + gameMode + "\"");
}

// The index is stored unchecked; LevelPlaceholder uses its first start point when the number is
// out of range.
void SelectLevelController::SetStartPoint(int32_t index) {
  SceneTransaction::Instance().Put(SceneTransaction::SPAWN_POS_TAG, index);
  ShowChoices();
}

// The default of 0 is the same one LevelPlaceholder uses, so with no choice made the first button
// is lit and the car starts at the first point.
int32_t SelectLevelController::ChosenStartPoint() const {
  return SceneTransaction::Instance().GetInt(SceneTransaction::SPAWN_POS_TAG, 0);
}

void SelectLevelController::ShowChoices() {
  // The title follows the game type as it changes: a title left from the last type would
  // contradict the lit button.
  const bool race = CurrentGameType == GameType::RACE || CurrentGameType == GameType::MULTIPLAYER_RACE;
  if (eng::ui::Text* t = label.get()) t->text = race ? raceLabel : freeRideLabel;
  // The levels in singplePlayerLevels show only for free ride and race; other game types hide
  // them.
  const bool single = CurrentGameType == GameType::FREE_RIDE || CurrentGameType == GameType::RACE;
  for (const auto& o : singplePlayerLevels) Show(o, single);
  // Lights the entry whose position equals the chosen number and resets the others. An unassigned
  // entry still takes up a position: with chosen = 2, the third entry lights even if the second is
  // empty. A number outside the row lights none.
  auto mark = [&](const std::vector<eng::Ref<eng::ui::Image>>& row, int chosen) {
    for (size_t i = 0; i < row.size(); ++i) {
      eng::ui::Image* button = row[i].get();
      if (!button) continue;
      const bool on = static_cast<int>(i) == chosen;
      button->color = on ? chosenColor : otherColor;
      if (eng::ui::Text* caption = button->Owner().FindInChildren<eng::ui::Text>()) caption->color = on ? chosenTextColor : otherTextColor;
    }
  };
  // The enum value serves as the position, so the buttons must stand in the order of GameType's
  // values.
  mark(gameTypeButtons, static_cast<int>(CurrentGameType));
  mark(startPointButtons, ChosenStartPoint());
}

// Takes a position in levels, not a scene number. The panel is hidden before any check. A position
// outside the list opens the first level: 5 with three levels loads levels[0].
void SelectLevelController::OnBtnLevelPressed(int32_t level) {
  Show(selectPanel, false);
  if (levels.empty()) {
    eng::log::Error("SelectLevelController: no levels to load");
    return;
  }
  const bool inside = level >= 0 && static_cast<size_t>(level) < levels.size();
  Zev::SceneLoader::LoadScene(levels[inside ? static_cast<size_t>(level) : 0], true, true);
}

// Finds the list position by comparing scene indices. With levels holding scenes 4 and 6, a level
// name whose index is 6 matches at i = 1, and 1 is passed to the overload above.
void SelectLevelController::OnBtnLevelPressed(eng::Ref<eng::SceneObject> levelObject) {
  const Level* level = levelObject ? levelObject->Get<Level>() : nullptr;
  const int index = level ? World().SceneIndexOf(level->levelName) : -1;
  for (size_t i = 0; i < levels.size(); ++i)
    if (static_cast<int>(levels[i]) == index) {
      OnBtnLevelPressed(static_cast<int32_t>(i));
      return;
    }
  eng::log::Error("SelectLevelController: the pressed level names no level of this selection");
}

void SelectLevelController::OnBtnBack() { Zev::SceneLoader::LoadScene(Zev::ZevScene::GARAGE, true, true); }

// ---- Level ------------------------------------------------------------------------------------------------

void Level::Describe(eng::TypeBuilder<Level>& t) {
  t.Field("levelName", &Level::levelName).Field("isLocked", &Level::isLocked).Field("openingLevelName", &Level::openingLevelName);
  t.Method("OnBtnLevel", &Level::OnBtnLevel).Method("Locked", &Level::Locked);
}

void Level::OnStart() {
  // Locked only if flagged and the store does not hold 1 under the opening level's name plus
  // "Complete"; for "City" the key is "CityComplete". This is worked out once, so a level
  // completed later opens when OnStart next runs.
  locked_ = isLocked && eng::services::Store().GetInt(openingLevelName + "Complete", 0) != 1;
  for (const auto& child : Owner().Children())
    if (child->Name() == "Lock") child->SetActive(locked_);
  if (auto* button = Owner().Get<eng::ui::Button>()) button->interactable = !locked_;
}

// The lock is kept by the button's interactable flag from OnStart; locked_ is not looked at here.
void Level::OnBtnLevel() {
  eng::SceneObject* main = World().FindWithTag(EConstants::MAIN_TAG);
  if (!main) {
    eng::log::Error("Level: no object tagged MAIN to send OnBtnLevelPressed to");
    return;
  }
  main->Send("OnBtnLevelPressed", eng::Ref<eng::SceneObject>(&Owner()));
}

// ---- LevelLoader --------------------------------------------------------------------------------------------

void LevelLoader::Describe(eng::TypeBuilder<LevelLoader>& t) {
  t.Field("readLevelFromPrefs", &LevelLoader::readLevelFromPrefs).Field("levelName", &LevelLoader::levelName);
  t.Field("delay", &LevelLoader::delay).Field("emergencyTime", &LevelLoader::emergencyTime).Field("time", &LevelLoader::time);
  t.Method("LoadLevel", &LevelLoader::LoadLevel).Method("WaitAds", &LevelLoader::WaitAds);
}

// The routine's id is kept so that WaitAds(true) can cancel the delayed load.
void LevelLoader::OnStart() { scheduled_ = Schedule(delay, [this] { LoadLevel(); }); }

// A second way to load, which WaitAds does not cancel. With delay 3 and emergencyTime 10, a wait
// that is never released still leads to a load attempt just after 10 seconds. emergencyDone_ keeps
// it to one attempt instead of one per frame.
void LevelLoader::OnFrame() {
  time += World().Time().deltaTime;
  if (time > emergencyTime && !emergencyDone_) {
    emergencyDone_ = true;
    LoadLevel();
  }
}

// Reached from the delay, the emergency time and WaitAds(false). With readLevelFromPrefs set, the
// stored name replaces levelName each time, even if nothing is stored.
void LevelLoader::LoadLevel() {
  if (readLevelFromPrefs) levelName = eng::services::Store().GetText(EConstants::SCENE_TO_LOAD_PREF, "");
  // The name comes from stored data: only a scene of the game may be opened by it, never a file.
  if (World().SceneIndexOf(levelName) < 0) {
    eng::log::Error("LevelLoader: \"" + levelName + "\" is not a scene of the game; nothing loaded");
    return;
  }
  World().LoadScene(levelName);
}

// Waiting cancels only the scheduled load. Releasing the wait loads at once and does not start the
// delay again.
void LevelLoader::WaitAds(bool wait) {
  if (wait) {
    StopRoutine(scheduled_);
    scheduled_ = 0;
  } else {
    LoadLevel();
  }
}

// ---- ScreenFader1 -------------------------------------------------------------------------------------------

void ScreenFader1::Describe(eng::TypeBuilder<ScreenFader1>& t) {
  t.Field("fadeSpeed", &ScreenFader1::fadeSpeed).Field("showLogoDelay", &ScreenFader1::showLogoDelay);
  t.Field("nextLevelName", &ScreenFader1::nextLevelName).Field("colorWhite1", &ScreenFader1::colorWhite1);
  t.Field("colorBlack", &ScreenFader1::colorBlack).Field("colorWhite", &ScreenFader1::colorWhite).Field("up", &ScreenFader1::up);
  t.Method("ShowLogo", &ScreenFader1::ShowLogo);
}

void ScreenFader1::OnSetUp() {
  image_ = Owner().Get<eng::ui::Image>();
  // The fade is kept in current_ as bytes and the image colour is derived from it, so both start
  // from the same value.
  current_ = colorWhite1;
  if (image_) image_->color = current_.ToColor();
  else eng::log::Error("ScreenFader1: no image on " + Owner().Path());
  Schedule(showLogoDelay, [this] { ShowLogo(); });
  // The next scene builds while the logo shows, so the end of the logo (its time, or a key)
  // only switches to it.
  if (!nextLevelName.empty()) World().PreloadScene(nextLevelName);
}

void ScreenFader1::OnFrame() {
  if (!image_) return;
  // A key, click, touch or pad button ends the logo at once, so a player who knows it need not
  // wait; untouched, it keeps its scheduled time.
  if (up && World().Single<eng::Controls>().AnyPressed(World().Single<eng::Input>())) ShowLogo();
  // t comes from the running time, not the frame's length, so each step covers a larger share of
  // the gap: with fadeSpeed 0.5 it is 0.5 at one second and 1 from two seconds on, when the colour
  // reaches its target in a single frame.
  const float t = eng::Clamp01(fadeSpeed * static_cast<float>(World().Time().time));
  const eng::Color32 target = up ? colorBlack : colorWhite;
  auto step = [t](uint8_t from, uint8_t to) {
    // The cast cuts off the fraction: from 255 toward 0 at t = 0.1 gives 229. As t stays within 0
    // to 1, the result lies between the two ends and fits a byte.
    return static_cast<uint8_t>(static_cast<int>(from + (static_cast<int>(to) - static_cast<int>(from)) * t));
  };
  current_ = {step(current_.r, target.r), step(current_.g, target.g), step(current_.b, target.b), step(current_.a, target.a)};
  image_->color = current_.ToColor();
  // Loads only once up is off and the image is almost transparent. loading_ prevents a second
  // request if more frames run before the scene changes.
  if (!up && !loading_ && image_->color.a <= 0.01f && !nextLevelName.empty()) {
    loading_ = true;
    World().LoadScene(nextLevelName);
  }
}

// ---- small components ----------------------------------------------------------------------------------------

void LockScreenController::Describe(eng::TypeBuilder<LockScreenController>& t) {
  t.Field("useSystemSettings", &LockScreenController::useSystemSettings);
}
// True leaves sleeping to the system's own settings; false keeps the screen awake.
void LockScreenController::OnSetUp() { eng::platform::SetScreenSleepAllowed(useSystemSettings); }

void BuildBehaviour::Describe(eng::TypeBuilder<BuildBehaviour>& t) {
  t.Field("bundleName", &BuildBehaviour::bundleName).Field("buildVersion", &BuildBehaviour::buildVersion).Field("code", &BuildBehaviour::code);
}
// Copies the component's values into the shared Build data, so code that reads Build sees them
// only after this has run.
void BuildBehaviour::OnSetUp() {
  Build::bundleName_ = bundleName;
  Build::version_ = buildVersion;
  Build::code_ = code;
  eng::log::Info("Build " + bundleName + " version " + buildVersion + " (" + std::to_string(code) + ")");
}

void Patches::Describe(eng::TypeBuilder<Patches>& t) {
  t.Field("newVersionCode", &Patches::newVersionCode).Field("oldVersionCode", &Patches::oldVersionCode);
}
// Reads the stored code before overwriting it; the other order would lose the earlier version.
// With 12 stored and 15 new, oldVersionCode becomes 12 and 15 is kept for the next start. With
// nothing stored, oldVersionCode keeps its preset value.
void Patches::OnStart() {
  eng::SettingsStore& store = eng::services::Store();
  if (store.Has(EConstants::VERSION_CODE_PREF)) oldVersionCode = store.GetInt(EConstants::VERSION_CODE_PREF, 0);
  store.SetInt(EConstants::VERSION_CODE_PREF, newVersionCode);
}

void URLLinker::Describe(eng::TypeBuilder<URLLinker>& t) { t.Method("OpenLink", &URLLinker::OpenLink); }
// Unlike MainMenuController::OpenLink, this has no pop-up to fall back on and does not use the
// result.
void URLLinker::OpenLink(std::string url) { eng::platform::OpenAddress(url); }
