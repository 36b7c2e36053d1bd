// Components of the start-up scene, the main menu and the level selection.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene_object.h"
#include "engine/ui.h"
#include "flow/SceneFlow.h"

class MainMenuController : public eng::Component {
  ENG_TYPE(MainMenuController, eng::Component)
  int32_t garageLevel = static_cast<int32_t>(Zev::ZevScene::GARAGE);
  std::string vkLink, fbLink;  // the game's two social-network pages
  std::string moreGamesLink, rateLink;  // the maker's other games, the store page to rate this one
  eng::Ref<eng::SceneObject> menuPanel, loadingLbl, exitPanel, btnTryOurGames;
  /// The link buttons other than btnTryOurGames ("More games"); each is hidden while its address is empty.
  eng::Ref<eng::SceneObject> btnVk, btnFb, btnRate;
  /// Shows an address the desktop could not open (no browser opener, or it failed), so the player
  /// can type it elsewhere; its first text named "Address" gets it.
  eng::Ref<eng::SceneObject> linkPopup;
  /// One line on the menu, shown only when the profile could not be opened and progress is not
  /// being saved (eng::StoreStatus); its first text says why.
  eng::Ref<eng::SceneObject> profileNotice;
  bool isAdmin = false;  // opens or closes the admin window at every menu start

  void OnSetUp() override;
  /// Hides the link buttons that have no address.
  void OnStart() override;
  void OnBtnGarage();
  void OnBtnExit();
  void OnBtnExitOk();
  /// Hides the exit panel again (the panel's "no" button).
  void OnBtnExitCancel();
  void OnBtnVk();
  void OnBtnFb();
  void OnBtnMore();
  void OnBtnRate();
  void OnBtnExitTryOurGames() {}
  static void Describe(eng::TypeBuilder<MainMenuController>& t);

private:
  /// Opens link in the browser; an empty link is logged, one the desktop cannot open is shown in linkPopup.
  void OpenLink(const std::string& link);
};

class SelectLevelController : public eng::Component {
  ENG_TYPE(SelectLevelController, eng::Component)
  std::vector<Zev::ZevScene> levels;                         // one per level button
  std::vector<eng::Ref<eng::SceneObject>> singplePlayerLevels;  // shown for single-player types only
  eng::Ref<eng::SceneObject> selectPanel;
  eng::Ref<eng::ui::Text> label;
  std::string freeRideLabel = "Free ride";
  std::string raceLabel = "Select level";
  GameType CurrentGameType = GameType::FREE_RIDE;
  /// The game-type buttons in GameType order and the start-point buttons in start-point order:
  /// the chosen one of each row wears chosenColor (its label chosenTextColor), the others otherColor.
  std::vector<eng::Ref<eng::ui::Image>> gameTypeButtons, startPointButtons;
  eng::Color chosenColor{0.97f, 0.56f, 0.16f, 1}, otherColor{0.29f, 0.18f, 0.12f, 0.94f};
  eng::Color chosenTextColor{0.16f, 0.09f, 0.05f, 1}, otherTextColor{1, 0.95f, 0.86f, 1};

  /// Also takes the game type and start point the handover still holds from the last choice, so
  /// what the buttons show is what the level will get.
  void OnStart() override;
  /// text names a GameType exactly; any other text is logged and changes nothing.
  void SetGameType(std::string gameType);
  /// text names a driving behaviour exactly.
  void SetGameMode(std::string gameMode);
  void SetStartPoint(int32_t index);
  /// Loads levels[level] (levels[0] when level is outside the list) through the loading scene.
  void OnBtnLevelPressed(int32_t level);
  /// The level buttons' message: loads the scene their Level names, when it is one of `levels`.
  void OnBtnLevelPressed(eng::Ref<eng::SceneObject> levelObject);
  /// Back to the garage.
  void OnBtnBack();
  /// The start point the next level gets (the handover's, 0 when it holds none).
  int32_t ChosenStartPoint() const;
  static void Describe(eng::TypeBuilder<SelectLevelController>& t);

private:
  /// The title and single-player objects by the game type; the game-type and start-point buttons tinted by the choices.
  void ShowChoices();
};

/// A level button that may stay locked until another level is complete.
class Level : public eng::Component {
  ENG_TYPE(Level, eng::Component)
  std::string levelName;
  bool isLocked = false;
  std::string openingLevelName;

  bool Locked() const { return locked_; }
  void OnStart() override;
  void OnBtnLevel();
  static void Describe(eng::TypeBuilder<Level>& t);

private:
  bool locked_ = false;
};

/// A timed load of a scene by name, with an emergency load after emergencyTime seconds.
class LevelLoader : public eng::Component {
  ENG_TYPE(LevelLoader, eng::Component)
  bool readLevelFromPrefs = false;
  std::string levelName;
  float delay = 0;
  float emergencyTime = 30;
  float time = 0;

  void OnStart() override;
  void OnFrame() override;
  void LoadLevel();
  /// true cancels the scheduled load; false loads now.
  void WaitAds(bool wait);
  static void Describe(eng::TypeBuilder<LevelLoader>& t);

private:
  eng::RoutineId scheduled_ = 0;
  bool emergencyDone_ = false;
};

/// The start-up logo fade, then the next scene by name.
class ScreenFader1 : public eng::Component {
  ENG_TYPE(ScreenFader1, eng::Component)
  float fadeSpeed = 1.5f;
  float showLogoDelay = 5;
  std::string nextLevelName;
  eng::Color32 colorWhite1{0, 0, 0, 255};
  eng::Color32 colorBlack{255, 255, 255, 255};
  eng::Color32 colorWhite{255, 255, 255, 0};
  bool up = true;

  void OnSetUp() override;
  void OnFrame() override;
  void ShowLogo() { up = false; }
  static void Describe(eng::TypeBuilder<ScreenFader1>& t);

private:
  eng::ui::Image* image_ = nullptr;
  eng::Color32 current_;
  bool loading_ = false;
};

class LockScreenController : public eng::Component {
  ENG_TYPE(LockScreenController, eng::Component)
  bool useSystemSettings = true;
  void OnSetUp() override;
  static void Describe(eng::TypeBuilder<LockScreenController>& t);
};

/// The build's identity, readable by everything once set up.
class Build {
public:
  static const std::string& BundleName() { return bundleName_; }
  static const std::string& Version() { return version_; }
  static int32_t Code() { return code_; }

private:
  friend class BuildBehaviour;
  static inline std::string bundleName_;
  static inline std::string version_;
  static inline int32_t code_ = 0;
};

class BuildBehaviour : public eng::Component {
  ENG_TYPE(BuildBehaviour, eng::Component)
  std::string bundleName = "org.example.zevdrive";
  std::string buildVersion = "1.0";
  int32_t code = 1;
  void OnSetUp() override;
  static void Describe(eng::TypeBuilder<BuildBehaviour>& t);
};

/// Records the version code of this build in the settings store.
class Patches : public eng::Component {
  ENG_TYPE(Patches, eng::Component)
  int32_t newVersionCode = 1;
  int32_t oldVersionCode = 0;
  void OnStart() override;
  static void Describe(eng::TypeBuilder<Patches>& t);
};

class URLLinker : public eng::Component {
  ENG_TYPE(URLLinker, eng::Component)
  void OpenLink(std::string url);
  static void Describe(eng::TypeBuilder<URLLinker>& t);
};

class InitScript : public eng::Component {
  ENG_TYPE(InitScript, eng::Component)
};
class ShopController : public eng::Component {
  ENG_TYPE(ShopController, eng::Component)
};
class MarketObject : public eng::Component {
  ENG_TYPE(MarketObject, eng::Component)
};
