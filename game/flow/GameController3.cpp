// The driving session of a level: spawning, pause, leaving, the HUD's buttons and the power-ups.
#include "flow/GameController3.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "ads/AdsManager.h"
#include "ads/YandexAdsBase.h"
#include "core/ContentSettings.h"
#include "core/EConstants.h"
#include "core/PlayerInfo.h"
#include "engine/adverts.h"
#include "engine/audio.h"
#include "engine/controls.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"
#include "engine/web_request.h"
#include "flow/DialogStack.h"
#include "flow/DrivableCar.h"
#include "flow/GuiController3.h"
#include "flow/SessionParts.h"
#include "flow/TouchControls.h"
#include "missions/Mission.h"
#include "missions/MissionParts.h"
#include "missions/RaceSession.h"
#include "vehicle/CarController.h"
#include "vehicle/VehicleCamera.h"
#include "vehicle/VehicleSettings.h"
#include "world/RoadNetwork.h"
#include "world/WallClip.h"

namespace {
void Show(const eng::Ref<eng::SceneObject>& o, bool on) {
  if (eng::SceneObject* obj = o.get()) obj->SetActive(on);
}
}  // namespace

void GameController3::Describe(eng::TypeBuilder<GameController3>& t) {
  t.Field("defaultSingplePlayerSpawnPoint", &GameController3::defaultSingplePlayerSpawnPoint);
  t.Field("singlePlayerSpawnPoints", &GameController3::singlePlayerSpawnPoints);
  t.Field("cameraController", &GameController3::cameraController);
  t.Field("resetCarDelaySeconds", &GameController3::resetCarDelaySeconds);
  t.Field("fallResetHeight", &GameController3::fallResetHeight);
  t.Field("enableGasoline", &GameController3::enableGasoline).Field("dynamicMass", &GameController3::dynamicMass);
  t.Field("massValue", &GameController3::massValue).Field("sirenClips", &GameController3::sirenClips);
  t.Field("defaultGameType", &GameController3::defaultGameType);
  t.Field("multiplayerSpawnPoints", &GameController3::multiplayerSpawnPoints);
  t.Field("singlePlayerContent", &GameController3::singlePlayerContent);
  t.Field("multiplayerCanvas", &GameController3::multiplayerCanvas).Field("commonCanvas", &GameController3::commonCanvas);
  t.Field("nicknameUI", &GameController3::nicknameUI).Field("preloader", &GameController3::preloader);
  t.Field("navigatorMain", &GameController3::navigatorMain).Field("nicknameField", &GameController3::nicknameField);
  t.Field("isPause", &GameController3::isPause).Field("car", &GameController3::car);
  t.Field("lastResetTime", &GameController3::lastResetTime);
  t.Method("SetPause", &GameController3::SetPause).Method("OnBtnContinue", &GameController3::OnBtnContinue);
  t.Method("OnBtnRestart", &GameController3::OnBtnRestart).Method("OnBtnGarage", &GameController3::OnBtnGarage);
  t.Method("OnBtnMenu", &GameController3::OnBtnMenu).Method("OnBtnChangeCam", &GameController3::OnBtnChangeCam);
  t.Method("OnBtnEmergency", &GameController3::OnBtnEmergency);
  t.Method("OnBtnLeftLight", &GameController3::OnBtnLeftLight);
  t.Method("OnBtnRightLight", &GameController3::OnBtnRightLight);
  t.Method("OnBtnFrontLight", &GameController3::OnBtnFrontLight);
  t.Method("OnBtnHorn", &GameController3::OnBtnHorn).Method("OnBtnHornUp", &GameController3::OnBtnHornUp);
  t.Method("OnBtnSirene", &GameController3::OnBtnSirene);
  t.Method("OnBtnChangeGear", &GameController3::OnBtnChangeGear);
  t.Method("OnBtnResetCar", &GameController3::OnBtnResetCar).Method("OnBtnRefuel", &GameController3::OnBtnRefuel);
  t.Method("RefuelWithCans", &GameController3::RefuelWithCans);
  t.Method("OnRaceStartButtonClick", &GameController3::OnRaceStartButtonClick);
  t.Method("OnFreightMissionComplete", &GameController3::OnFreightMissionComplete);
  t.Method("SirenTaked", &GameController3::SirenTaked).Method("SirenEnded", &GameController3::SirenEnded);
  t.Method("CheckConnection", &GameController3::CheckConnection);
}

bool GameController3::IsMultiplayer() const {
  return SceneTransaction::Instance().Get<GameType>(SceneTransaction::GAME_TYPE_TAG, defaultGameType) ==
         GameType::MULTIPLAYER_FREE_RIDE;
}

int32_t GameController3::ChosenSpawnIndex() const {
  int32_t index = SceneTransaction::Instance().GetInt(SPAWN_POSITION_TAG, defaultSingplePlayerSpawnPoint);
  const eng::SceneObject* points = singlePlayerSpawnPoints.get();
  const int32_t count = points ? static_cast<int32_t>(points->ChildCount()) : 0;
  if (index < 0 || index >= count) index = 0;
  return index;
}

void GameController3::OnStart() {
  World().Time().timeScale = 1;
  if (eng::SceneObject* points = singlePlayerSpawnPoints.get(); points && points->ChildCount() == 0) {
    // One start point always exists: the container's own place.
    eng::SceneObject& zero = World().CreateObject("0", points);
    zero.SetLocalPosition({});
    zero.SetLocalRotation(eng::Quat());
  }
  const bool mp = IsMultiplayer();
  if (eng::ui::InputField* field = nicknameField.get()) field->text = PlayerInfo::Nickname();
  if (!mp) {
    eng::SceneObject* points = singlePlayerSpawnPoints.get();
    eng::SceneObject* point = points ? points->Child(static_cast<size_t>(ChosenSpawnIndex())) : nullptr;
    if (point)
      InitializePlayer(point->Position(), point->Rotation(), false);
    else
      eng::log::Warning("GameController3 on " + Owner().Path() + ": no start points; no car spawned");
    // The level selection's "Race": the level's first race, from its start line.
    if (SceneTransaction::Instance().Get<GameType>(SceneTransaction::GAME_TYPE_TAG, defaultGameType) == GameType::RACE)
      if (RaceSession* races = Owner().Get<RaceSession>()) {
        races->StartRace(0);
        if (VehicleCamera* cam = cameraController.get()) cam->Snap();  // behind the car at its new place
      }
  }
  Show(singlePlayerContent, !mp);
  Show(multiplayerCanvas, mp);
  Show(commonCanvas, !mp);
  Show(preloader, mp);
  Show(nicknameUI, false);
  Show(navigatorMain, false);
}

void GameController3::InitializePlayer(eng::Vec3 position, eng::Quat rotation, bool /*isMultiplayer*/) {
  eng::log::Info("Initialize player");
  Show(commonCanvas, true);
  const ContentSettings* content = ContentSettings::Instance();
  if (!content || content->cars.empty()) {
    eng::log::Error("GameController3: the car catalogue is empty; no car spawned");
    return;
  }
  const ContentSettings::CarState* entry = content->FindCarById(PlayerInfo::CurrentCar().value_or(""));
  if (!entry) entry = &content->cars.front();
  entry = session::DrivableCar(*content, *entry);
  eng::SceneObject* copy = entry->InstantiateGameModel(position, rotation, nullptr);
  if (!copy) {
    eng::log::Error("GameController3: car " + entry->id + " has no game model; no car spawned");
    return;
  }
  // Re-placed while disabled so a body set up at the model's own pose starts where it belongs.
  copy->SetActive(false);
  copy->SetTag(EConstants::PLAYER_TAG);  // pumps, poles and zones know the player's car by it
  copy->SetPosition(position);
  copy->SetRotation(rotation);
  copy->SetActive(true);
  session::EnableFuelTank(*copy, enableGasoline);
  if (dynamicMass)
    if (eng::RigidBody* body = copy->Get<eng::RigidBody>()) body->mass = massValue;
  guiCtrl = Owner().Get<GuiController3>();
  if (GuiController3* gui = guiCtrl.get()) gui->ShowFuelOf(*copy);
  carController_ = copy->Get<CarController>();
  car = copy;
  if (CarController* c = carController_.get()) c->StartEngine();
  if (VehicleCamera* cam = cameraController.get()) {
    cam->SetPlayerCar(copy);
    cam->Snap();
    if (WallClip* clip = cam->Owner().Get<WallClip>()) clip->SetTarget(copy);  // keeps the view out of walls
  }
  for (Mission* m : World().FindAll<Mission>())
    if (m->Enabled()) m->SetPlayer(copy);
  UpdateHands();
}

eng::Routine GameController3::SpawnAtFreeMultiplayerPoint() {
  eng::SceneObject* points = multiplayerSpawnPoints.get();
  if (!points || points->ChildCount() == 0) {
    eng::log::Warning("GameController3 on " + Owner().Path() + ": no multiplayer start points; no car spawned");
    co_return;
  }
  std::uniform_int_distribution<size_t> pick(0, points->ChildCount() - 1);
  while (true) {
    eng::SceneObject* p = points->Child(pick(random_));
    const SpawnPointController* flag = p ? p->Get<SpawnPointController>() : nullptr;
    if (p && (!flag || !flag->IsOccupied())) {
      InitializePlayer(p->Position(), p->Rotation(), true);
      co_return;
    }
    co_await eng::Wait::NextFrame();  // a point frees up when the car standing in it drives off
  }
}

void GameController3::SetPlayerCar(eng::SceneObject* newCar) {
  car = newCar;
  carController_ = newCar ? newCar->Get<CarController>() : nullptr;
  if (newCar)
    if (GuiController3* gui = Owner().Get<GuiController3>()) gui->ShowFuelOf(*newCar);
}

void GameController3::OnFrame() {
  const eng::Input& in = World().Single<eng::Input>();
  // While an advert is on screen the keys belong to it (the back key skips or closes it).
  const bool advertShown = eng::adverts::ServiceOf(World()).Network().Showing() != nullptr;
  if (!advertShown) BackKeys(in);
  if (!advertShown && !isPause) HudKeys(in);
  if (GuiController3* gui = guiCtrl.get()) {
    CarController* c = carController_.get();
    Show(gui->resetBtn, c && c->Speed() < 1);
    // The empty-tank help offers an advert; when none can be had, the check tells the player why.
    eng::SceneObject* help = gui->helpWhenFuelEnded.get();
    const bool helpShown = help && help->ActiveInHierarchy();
    if (helpShown && !helpWasShown_) {
      AdsManager* ads = AdsManager::Instance();
      if (!ads || !ads->HasAdsReward()) CheckConnection();
    }
    helpWasShown_ = helpShown;
  }
}

void GameController3::BackKeys(const eng::Input& in) {
  // Escape, the pad's back and start buttons: the open dialog on top goes first (closed, or
  // answered with its current choice); only with none open do they pause or resume.
  const eng::Controls& controls = World().Single<eng::Controls>();
  if (!controls.Pressed(in, eng::Action::Pause) && !controls.Pressed(in, eng::Action::MenuBack)) return;
  GuiController3* gui = guiCtrl ? guiCtrl.get() : Owner().Get<GuiController3>();
  DialogStack* dialogs = gui ? gui->dialogStack.get() : nullptr;
  if (dialogs && dialogs->Top())
    dialogs->Back();
  else
    SetPause();
}

void GameController3::HudKeys(const eng::Input& in) {
  // The controls' stand-ins for the HUD's buttons (keys by default: C camera, L high beam,
  // Z / X / V left, hazard, right, R reverse or drive, H horn while held).
  const eng::Controls& controls = World().Single<eng::Controls>();
  auto pressed = [&](eng::Action a) { return controls.Pressed(in, a); };
  using eng::Action;
  if (pressed(Action::Camera)) OnBtnChangeCam();
  if (pressed(Action::HighBeam)) OnBtnFrontLight();
  if (pressed(Action::IndicatorLeft)) OnBtnLeftLight();
  if (pressed(Action::Hazard)) OnBtnEmergency();
  if (pressed(Action::IndicatorRight)) OnBtnRightLight();
  if (pressed(Action::Gear)) OnBtnChangeGear(carController_ && carController_->CurrentGear() < 0 ? 1 : -1);
  if (pressed(Action::Reset)) OnBtnResetCar();
  if (pressed(Action::Horn)) OnBtnHorn();
  if (controls.Released(in, Action::Horn)) OnBtnHornUp();
}

void GameController3::OnDisable() {
  checking_ = false;  // its routine stopped with the object
  // A session torn down while paused must not leave the next scene frozen or silent.
  if (isPause && !IsMultiplayer()) {
    World().Time().timeScale = 1;
    eng::audio::SetPaused(false);
  }
}

void GameController3::SetPause() {
  isPause = !isPause;
  if (GuiController3* gui = guiCtrl ? guiCtrl.get() : Owner().Get<GuiController3>()) gui->Pause(isPause);
  if (IsMultiplayer()) return;
  World().Time().timeScale = isPause ? EConstants::FREEZE_TIME : 1.0f;
  eng::audio::SetPaused(isPause);
}

void GameController3::OnBtnContinue() { SetPause(); }

void GameController3::Leave(int32_t scene) {
  isPause = false;
  World().Time().timeScale = 1;
  eng::audio::SetPaused(false);
  Zev::SceneLoader::LoadScene(scene, true, true);
}

void GameController3::OnBtnRestart() { Leave(World().ActiveScene().Index()); }
void GameController3::OnBtnGarage() { Leave(static_cast<int32_t>(Zev::ZevScene::GARAGE)); }
void GameController3::OnBtnMenu() { Leave(static_cast<int32_t>(Zev::ZevScene::MENU)); }

void GameController3::OnBtnChangeCam() {
  VehicleCamera* cam = cameraController.get();
  if (!cam) return;
  cam->ChangeCamera();
  UpdateHands();
  if (GuiController3* gui = guiCtrl.get(); gui && gui->cameraTPSFreeHelp)
    Show(gui->cameraTPSFreeHelp, cam->GetCameraMode() == VehicleCamera::CameraMode::ORBIT);
}

namespace {
void ToggleIndicator(CarController* c, CarController::IndicatorMode mode) {
  if (!c) return;
  c->SetIndicatorMode(c->GetIndicatorMode() == mode ? CarController::IndicatorMode::Off : mode);
}
}  // namespace

void GameController3::OnBtnEmergency() { ToggleIndicator(carController_.get(), CarController::IndicatorMode::All); }
void GameController3::OnBtnLeftLight() { ToggleIndicator(carController_.get(), CarController::IndicatorMode::Left); }
void GameController3::OnBtnRightLight() { ToggleIndicator(carController_.get(), CarController::IndicatorMode::Right); }

void GameController3::OnBtnFrontLight() {
  if (CarController* c = carController_.get()) c->SetHighBeam(!c->HighBeam());
}

void GameController3::OnBtnHorn() {
  if (eng::SceneObject* c = car.get()) session::PlayHorn(*c, true);
}

void GameController3::OnBtnHornUp() {
  if (eng::SceneObject* c = car.get()) session::PlayHorn(*c, false);
}

void GameController3::OnBtnSirene() {
  if (eng::SceneObject* c = car.get()) session::ToggleSiren(*c);
}

void GameController3::OnBtnChangeGear(int32_t gear) {
  CarController* c = carController_.get();
  if (!c) return;
  // Reverse is taken from first gear; drive from first gear or from reverse, for without the way
  // back from reverse a manual-gearbox player would be left reversing for good.
  if (gear == -1 && c->CurrentGear() == 0)
    c->ChangeGear(-1);
  else if (gear == 1 && (c->CurrentGear() == 0 || c->CurrentGear() == -1))
    c->ChangeGear(0);
}

void GameController3::OnBtnResetCar() {
  const float now = static_cast<float>(World().Time().unscaledTime);
  if (now - lastResetTime <= resetCarDelaySeconds) return;
  lastResetTime = now;
  // The button shows only while the car is nearly still: a stuck or overturned car is lifted clear
  // and put down upright on the nearest road, facing along it.
  if (eng::SceneObject* c = car.get()) PutCarOnRoad(*c);
}

void GameController3::PutCarOnRoad(eng::SceneObject& c) {
  const RoadNetwork::Placement place = RoadNetwork::RescuePlacement(World(), c);
  if (eng::RigidBody* body = c.Get<eng::RigidBody>()) {
    body->SetVelocity({});
    body->SetAngularVelocity({});
  }
  c.SetPosition(place.position);
  c.SetRotation(place.rotation);
}

void GameController3::OnFixedStep() {
  // The walls round every level stop a car driven at them; this catches one that still got past
  // (through a gap, over a ridge, or pushed by a script) before it falls for good.
  eng::SceneObject* c = car.get();
  if (!c || c->Position().y >= fallResetHeight) return;
  eng::log::Info("GameController3: the car fell out of the world at (" + std::to_string(c->Position().x) + ", " +
                 std::to_string(c->Position().z) + "); put back on the road");
  PutCarOnRoad(*c);
}

void GameController3::OnBtnRefuel() {
  AdsManager* ads = AdsManager::Instance();
  if (!ads || !ads->rewardedAds) return;
  eng::Ref<GameController3> self(this);
  ads->rewardedAds->ShowAds([self] {
    if (GameController3* s = self.get()) s->OnPlayerWatchedRewardVideo();
  });
}

void GameController3::RefuelWithCans() {
  if (GuiController3* gui = guiCtrl.get()) {
    Show(gui->helpWhenFuelEnded, false);
    Show(gui->refuelWithCansDialog, true);
  }
}

void GameController3::SetCarDamage(bool damage) {
  carDamage = damage;
  if (!damage)
    if (CarController* c = carController_.get()) c->SetDamageEnabled(false);
}

void GameController3::SetManualTransmission(bool manualTransmission) {
  VehicleSettings::Instance().autoReverse = !manualTransmission;
  if (GuiController3* gui = guiCtrl ? guiCtrl.get() : Owner().Get<GuiController3>())
    if (eng::ui::Image* gears = gui->btnGears.get()) gears->Owner().SetActive(manualTransmission);
}

void GameController3::SetControlType(int32_t controlType) {
  if (controlType < 0 || controlType > 2) return;
  VehicleSettings::Instance().SetControlType(controlType);
  // A choice of on-screen steering is a wish to see the touch controls, whatever the device.
  if (TouchControls* touch = World().FindFirst<TouchControls>()) touch->Reveal();
}

void GameController3::OnFreightMissionComplete() {
  if (eng::SceneObject* c = car.get()) session::FillTank(*c, false);
}

void GameController3::OnPlayerWatchedRewardVideo() {
  if (eng::SceneObject* c = car.get()) session::FillTank(*c, true);
}

void GameController3::SirenTaked(float time) {
  if (GuiController3* gui = guiCtrl.get()) Show(gui->sirenBtn, true);
  eng::SceneObject* c = car.get();
  if (c) session::SpawnSiren(*c);
  if (c && !sirenClips.empty()) {
    std::uniform_int_distribution<size_t> pick(0, sirenClips.size() - 1);
    session::SetHornClip(*c, sirenClips[pick(random_)]);
  }
  if (sirenRoutine_) StopRoutine(sirenRoutine_);
  sirenRoutine_ = 0;
  if (time > 0) sirenRoutine_ = StartRoutine(SirenRoutine(time));
}

eng::Routine GameController3::SirenRoutine(float seconds) {
  co_await eng::Wait::Seconds(seconds);
  sirenRoutine_ = 0;
  SirenEnded();
}

void GameController3::SirenEnded() {
  if (GuiController3* gui = guiCtrl.get()) Show(gui->sirenBtn, false);
  if (eng::SceneObject* c = car.get()) session::EndSiren(*c);
}

void GameController3::UpdateHands() {
  eng::SceneObject* c = car.get();
  VehicleCamera* cam = cameraController.get();
  if (!c) return;
  if (hands* h = c->FindInChildren<hands>(true))
    h->Owner().SetActive(cam && cam->GetCameraMode() == VehicleCamera::CameraMode::FPS);
}

void GameController3::CheckConnection() {
  if (checking_) return;
  checking_ = true;
  StartRoutine(CheckInternetConnection());
}

eng::Routine GameController3::CheckInternetConnection() {
  // The request's worker never touches the frame; the answer is read here, on the main thread.
  bool ok = false;
  const ConnectionProbe probe = World().Single<ConnectionProbe>();
  if (probe.address.empty()) {
    eng::log::Warning("Connection check: no probe address in the game's settings; counted as no connection");
    co_await eng::Wait::NextFrame();
  } else {
    // Held in the routine's own frame: the wait's check is dropped with the routine, never later.
    eng::WebRequest request(probe.address, probe.timeoutSeconds);
    co_await eng::Wait::Until([&request] { return request.IsDone(); });
    ok = request.Success();
    if (!ok) eng::log::Info("Connection check: " + request.Error());
  }
  checking_ = false;
  if (GuiController3* gui = guiCtrl.get()) Show(ok ? gui->noVideoDialog : gui->noConnectionDialog, true);
}
