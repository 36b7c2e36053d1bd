// A driving level's first form.
#include "flow/LevelPlaceholder.h"

#include "core/ContentSettings.h"
#include "core/PlayerInfo.h"
#include "engine/log.h"
#include "vehicle/CarController.h"

// Sets up a driving level from the choices stored in the scene handover. OnStart works through a
// chain: game type and start number, then the start point, then the car built there, then the
// camera that follows it. Without a start point there is no car, and without a car the camera is
// left alone, yet the info text is still written if it is assigned. The buttons do no more than
// load a scene.
void LevelPlaceholder::Describe(eng::TypeBuilder<LevelPlaceholder>& t) {
  t.Field("startPoints", &LevelPlaceholder::startPoints).Field("carMarker", &LevelPlaceholder::carMarker);
  t.Field("info", &LevelPlaceholder::info).Field("gameType", &LevelPlaceholder::gameType);
  t.Field("spawnPos", &LevelPlaceholder::spawnPos).Field("spawnPosition", &LevelPlaceholder::spawnPosition);
  t.Method("OnBtnGarage", &LevelPlaceholder::OnBtnGarage).Method("OnBtnMenu", &LevelPlaceholder::OnBtnMenu);
  t.Method("OnBtnRestart", &LevelPlaceholder::OnBtnRestart);
  t.Field("followCamera", &LevelPlaceholder::followCamera);
}

void LevelPlaceholder::OnStart() {
  const SceneTransaction& handover = SceneTransaction::Instance();
  gameType = handover.Get<GameType>(SceneTransaction::GAME_TYPE_TAG, GameType::FREE_RIDE);
  spawnPos = handover.GetInt(SceneTransaction::SPAWN_POS_TAG, 0);
  eng::SceneObject* points = startPoints.get();
  eng::SceneObject* point = nullptr;
  if (points && points->ChildCount() > 0) {
    // A number outside the list falls back to the first point, but spawnPos keeps the requested
    // value: with 7 requested and four points, the car stands at the first and the info text says
    // start 7.
    const bool inside = spawnPos >= 0 && static_cast<size_t>(spawnPos) < points->ChildCount();
    if (!inside) eng::log::Warning("LevelPlaceholder: no start point " + std::to_string(spawnPos) + "; using the first");
    point = points->Child(inside ? static_cast<size_t>(spawnPos) : 0);
  }
  if (point) {
    spawnPosition = point->Position();
    if (eng::SceneObject* marker = carMarker.get()) {
      marker->SetPosition(spawnPosition);
      marker->SetRotation(point->Rotation());
    }
  }
  std::string car = PlayerInfo::CurrentCar().value_or("");
  if (const ContentSettings* c = ContentSettings::Instance())
    if (const auto* entry = c->FindCarById(car)) {
      // Replaces the id with the catalogue name for the info text; an id that is not found is
      // shown as it is.
      car = entry->name;
      if (point) car_ = entry->InstantiateGameModel(spawnPosition, point->Rotation(), nullptr);
      // The player drives off at once: the engine turns over as the level opens.
      if (CarController* controller = car_ ? car_->Get<CarController>() : nullptr) controller->StartEngine();
    }
  if (VehicleCamera* camera = followCamera.get(); camera && car_) {
    // The car is set before Snap, so the camera jumps to this car and not to an earlier target.
    camera->SetPlayerCar(car_);
    camera->Snap();
  }
  if (eng::ui::Text* t = info.get())
    t->text = World().ActiveScene().Name() + "  -  " + GameTypeName(gameType) + "  -  start " + std::to_string(spawnPos) +
              "  -  " + (car.empty() ? std::string("no car") : car);
}

void LevelPlaceholder::OnBtnGarage() { Zev::SceneLoader::LoadScene(Zev::ZevScene::GARAGE, true, true); }
void LevelPlaceholder::OnBtnMenu() { Zev::SceneLoader::LoadScene(Zev::ZevScene::MENU, true, true); }
void LevelPlaceholder::OnBtnRestart() { Zev::SceneLoader::LoadScene(World().ActiveScene().Index(), true, true); }
