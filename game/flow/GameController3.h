// The driving session of a level: spawns the player's car at the chosen start point, hands it to
// the camera and the level's missions, and answers the HUD (pause, leaving, lights, horn, siren,
// gears, refuelling by rewarded advert).
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/routine.h"
#include "engine/scene_object.h"
#include "engine/ui.h"
#include "flow/SceneFlow.h"
#include "vehicle/ControlSettings.h"
#include "vehicle/PlayerSession.h"

class CarController;
class GuiController3;
class VehicleCamera;
class ContentSettings;
namespace eng {
class Input;
}

/// The connection check's probe, from the game's settings file ("connection"): one per runtime
/// (Runtime::Single), set by the host once it has made the runtime. An empty address (no setting)
/// makes every check fail.
struct ConnectionProbe {
  std::string address;        // an http address
  float timeoutSeconds = 5;   // before the check counts as failed
};

/// Sits on the level's main object (tagged "MAIN") beside GuiController3. The settings dialog's
/// toggles reach it as the scene's session sink. Times in seconds; speeds in km/h.
class GameController3 : public SessionSettingsSink, public PlayerSession {
  ENG_TYPE(GameController3, SessionSettingsSink)
public:
  static constexpr const char* SPAWN_POSITION_TAG = "spawn_pos";

  // ---- set in the scene
  int32_t defaultSingplePlayerSpawnPoint = 0;
  eng::Ref<eng::SceneObject> singlePlayerSpawnPoints;  // its direct children are the start points
  eng::Ref<VehicleCamera> cameraController;
  float resetCarDelaySeconds = 2;  // real seconds between two accepted reset presses
  // World height in metres below which the player's car counts as fallen out of the world and is
  // put back on the nearest road as a reset does (below any water's bed, above nothing).
  float fallResetHeight = -20;
  bool enableGasoline = false;
  bool dynamicMass = false;
  float massValue = 1500;  // kg
  std::vector<std::string> sirenClips;  // sound resource paths for the horn while the siren lasts
  GameType defaultGameType = GameType::FREE_RIDE;
  eng::Ref<eng::SceneObject> multiplayerSpawnPoints;
  eng::Ref<eng::SceneObject> singlePlayerContent, multiplayerCanvas, commonCanvas, nicknameUI, preloader,
      navigatorMain;
  eng::Ref<eng::ui::InputField> nicknameField;

  // ---- run time
  bool isPause = false;
  eng::Ref<GuiController3> guiCtrl;
  eng::Ref<eng::SceneObject> car;
  float lastResetTime = -1e9f;  // real seconds

  CarController* carController() const { return carController_.get(); }
  eng::SceneObject* GetPlayerCar() const override { return car.get(); }
  void SetPlayerCar(eng::SceneObject* newCar);
  bool IsMultiplayer() const;

  // ---- HUD buttons and calls
  void SetPause();
  void OnBtnContinue();
  void OnBtnRestart();
  void OnBtnGarage();
  void OnBtnMenu();
  void OnBtnChangeCam();
  void OnBtnEmergency();
  void OnBtnLeftLight();
  void OnBtnRightLight();
  void OnBtnFrontLight();
  void OnBtnHorn();
  void OnBtnHornUp();
  void OnBtnSirene();
  void OnBtnChangeGear(int32_t gear);
  void OnBtnResetCar();
  void OnBtnRefuel();
  void RefuelWithCans();
  void OnRaceStartButtonClick() {}
  void SetCarDamage(bool damage) override;
  void SetManualTransmission(bool manualTransmission) override;
  void SetControlType(int32_t controlType) override;
  void OnFreightMissionComplete();
  /// The siren power-up for `time` seconds of game time; 0 or less lasts until something ends it.
  void SirenTaked(float time) override;
  void SirenEnded();
  /// Spawns the selected car (the catalogue's first when the profile's is unknown) at a pose.
  void InitializePlayer(eng::Vec3 position, eng::Quat rotation, bool isMultiplayer);
  /// Starts the connection check (at most one at a time); its answer shows the HUD's
  /// no-connection or no-video dialog. The session runs it when a refuel finds no advert.
  void CheckConnection();

  void OnStart() override;
  void OnFrame() override;
  /// Puts back a car that fell below `fallResetHeight`, in step with the physics.
  void OnFixedStep() override;
  void OnDisable() override;
  /// The session's state and its player car's driving state (SessionStateHash.cpp).
  void HashState(eng::StateHasher& out) const override;
  static void Describe(eng::TypeBuilder<GameController3>& t);

  /// The start point chosen from the handover (or the default), clamped into the list.
  int32_t ChosenSpawnIndex() const;

private:
  void OnPlayerWatchedRewardVideo();
  void UpdateHands();
  void Leave(int32_t scene);
  /// The back and pause keys: close the HUD's top dialog, or pause and resume.
  void BackKeys(const eng::Input& in);
  void HudKeys(const eng::Input& in);
  /// Lifts the car clear, stops it and puts it down upright in the nearest lane, facing along the road.
  void PutCarOnRoad(eng::SceneObject& c);
  eng::Routine SirenRoutine(float seconds);
  eng::Routine CheckInternetConnection();
  /// Multiplayer: spawns the car at a random child of `multiplayerSpawnPoints` whose
  /// SpawnPointController is free (one without a controller counts as free), trying again each
  /// frame while all it picks are occupied. Nothing starts it: there is no multiplayer layer.
  eng::Routine SpawnAtFreeMultiplayerPoint();

  eng::Ref<CarController> carController_;
  eng::RoutineId sirenRoutine_ = 0;
  bool checking_ = false;
  std::mt19937 random_ = eng::NewRandomStream();  // picks the siren's horn clip
  bool helpWasShown_ = false;  // the empty-tank help as it was last frame
};
