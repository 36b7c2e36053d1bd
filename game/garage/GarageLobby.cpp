// The garage: the current car on its turntable and the paging through the catalogue.
#include "garage/GarageLobby.h"

#include "core/ContentSettings.h"
#include "core/PlayerInfo.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"
#include "vehicle/CarController.h"
#include "flow/SceneFlow.h"

// Keeps one catalogue position, index_, and sends both the start-up choice and the paging buttons
// through Show, which wraps the position, stores that car as the player's current one, fills the
// texts and has ShowModel swap the model. OnFrame turns the turntable, and the model rides along
// as its child. The play and menu buttons only load another scene, because the choice is already
// stored by then.
void GarageLobby::Describe(eng::TypeBuilder<GarageLobby>& t) {
  t.Field("carName", &GarageLobby::carName).Field("carInfo", &GarageLobby::carInfo);
  t.Field("turntable", &GarageLobby::turntable).Field("turnSpeed", &GarageLobby::turnSpeed);
  t.Method("OnBtnNext", &GarageLobby::OnBtnNext).Method("OnBtnPrev", &GarageLobby::OnBtnPrev);
  t.Method("OnBtnPlay", &GarageLobby::OnBtnPlay).Method("OnBtnMenu", &GarageLobby::OnBtnMenu);
}

void GarageLobby::OnStart() {
  const ContentSettings* catalogue = ContentSettings::Instance();
  if (!catalogue || catalogue->cars.empty()) {
    eng::log::Error("GarageLobby: the car catalogue is empty");
    return;
  }
  index_ = 0;
  if (auto current = PlayerInfo::CurrentCar()) {
    // A stored id that the catalogue does not hold leaves index_ at 0, so the first car is shown.
    for (size_t i = 0; i < catalogue->cars.size(); ++i)
      if (catalogue->cars[i].id == *current) index_ = static_cast<int>(i);
  }
  Show(index_);
}

void GarageLobby::Show(int index) {
  const ContentSettings* catalogue = ContentSettings::Instance();
  if (!catalogue || catalogue->cars.empty()) return;
  const int n = static_cast<int>(catalogue->cars.size());
  // The second modulo brings a step below zero back into range: with 5 cars, -1 % 5 is -1, plus 5
  // is 4, the last car. Stepping on from 4 gives 5, which wraps to 0.
  index_ = ((index % n) + n) % n;
  const ContentSettings::CarState& car = catalogue->cars[static_cast<size_t>(index_)];
  PlayerInfo::SetCurrentCar(car.id);
  if (eng::ui::Text* t = carName.get()) t->text = car.name;
  if (eng::ui::Text* t = carInfo.get())
    t->text = std::to_string(car.enginePower) + " hp" + (car.Available() ? "" : "  -  locked");
  ShowModel(index_);
}

// Expects an index that Show has already wrapped, with a filled catalogue; neither is checked
// again here.
void GarageLobby::ShowModel(int index) {
  eng::SceneObject* table = turntable.get();
  if (!table) return;
  if (eng::SceneObject* old = shown_.get()) World().Destroy(old);
  // Cleared before the new copy is made, so the early return for a missing model leaves ShownModel
  // null.
  shown_ = nullptr;
  const ContentSettings* catalogue = ContentSettings::Instance();
  const ContentSettings::CarState& car = catalogue->cars[static_cast<size_t>(index)];
  eng::SceneObject* model = car.InstantiateGarageModel({}, eng::Quat::Identity(), table);
  if (!model) return;
  // The show car stands still: its body is held by the turntable, and the keys do not drive it.
  if (auto* body = model->Get<eng::RigidBody>()) body->isKinematic = true;
  if (auto* controller = model->Get<CarController>()) controller->SetEnabled(false);
  if (auto* vehicle = model->Get<eng::RaycastVehicle>()) vehicle->SetEnabled(false);
  shown_ = model;
}

void GarageLobby::OnFrame() {
  if (eng::SceneObject* table = turntable.get())
    table->SetLocalRotation(table->LocalRotation() * eng::Quat::FromEuler({0, turnSpeed * World().Time().deltaTime, 0}));
}

void GarageLobby::OnBtnNext() { Show(index_ + 1); }
void GarageLobby::OnBtnPrev() { Show(index_ - 1); }
void GarageLobby::OnBtnPlay() { Zev::SceneLoader::LoadScene(Zev::ZevScene::SELECT_LEVEL, true, true); }
void GarageLobby::OnBtnMenu() { Zev::SceneLoader::LoadScene(Zev::ZevScene::MENU, true, true); }
