// The garage's first form.
#include "garage/GarageLobby.h"

#include "core/ContentSettings.h"
#include "core/PlayerInfo.h"
#include "engine/log.h"
#include "flow/SceneFlow.h"

void GarageLobby::Describe(eng::TypeBuilder<GarageLobby>& t) {
  t.Field("carName", &GarageLobby::carName).Field("carInfo", &GarageLobby::carInfo);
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
    for (size_t i = 0; i < catalogue->cars.size(); ++i)
      if (catalogue->cars[i].id == *current) index_ = static_cast<int>(i);
  }
  Show(index_);
}

void GarageLobby::Show(int index) {
  const ContentSettings* catalogue = ContentSettings::Instance();
  if (!catalogue || catalogue->cars.empty()) return;
  const int n = static_cast<int>(catalogue->cars.size());
  index_ = ((index % n) + n) % n;
  const ContentSettings::CarState& car = catalogue->cars[static_cast<size_t>(index_)];
  PlayerInfo::SetCurrentCar(car.id);
  if (eng::ui::Text* t = carName.get()) t->text = car.name;
  if (eng::ui::Text* t = carInfo.get())
    t->text = std::to_string(car.enginePower) + " hp" + (car.Available() ? "" : "  -  locked");
}

void GarageLobby::OnBtnNext() { Show(index_ + 1); }
void GarageLobby::OnBtnPrev() { Show(index_ - 1); }
void GarageLobby::OnBtnPlay() { Zev::SceneLoader::LoadScene(Zev::ZevScene::SELECT_LEVEL, true, true); }
void GarageLobby::OnBtnMenu() { Zev::SceneLoader::LoadScene(Zev::ZevScene::MENU, true, true); }
