// Shared fixture of the tuning tests: a small tunable car written as a prefab into a temporary
// content folder (body, roof, glass, two wheel sets, spoilers, hoods, a plate), a memory store,
// a manual clock, and a capture of the log.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "GameTypes.h"
#include "core/PlayerInfo.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"
#include "engine/services.h"
#include "engine/settings_store.h"
#include "garage/CarAppearance.h"
#include "garage/CarNumber.h"
#include "garage/CarTuningController.h"
#include "support/test_support.h"

namespace tuningtest {

using Json = eng::Json;

// The shader name and the four-float `_Color` array are written in each case, while a `floats`
// entry exists only for a blended material.
inline Json Material(const std::string& shader, eng::Color c, bool blended = false) {
  Json f = {{"shader", shader}, {"colors", {{"_Color", {c.r, c.g, c.b, c.a}}}}};
  if (blended) f["floats"] = {{"_Mode", 3}};
  return {{"asset", "Material"}, {"fields", f}};
}

// Builds one child object: a flat box with a single-material renderer, followed by the components
// of `extra` in their given order. `extra` has to be an array, as its elements are copied one by
// one.
inline Json Part(const std::string& name, const std::string& material, Json extra = Json::array(), bool active = true) {
  Json comps = Json::array({{{"type", "ShapeMesh"}, {"fields", {{"shape", "box"}, {"size", {1, 0.2, 1}}}}},
                            {{"type", "MeshRenderer"}, {"fields", {{"materials", {material}}}}}});
  for (const Json& c : extra) comps.push_back(c);
  Json o = {{"name", name}, {"components", comps}};
  if (!active) o["active"] = false;
  return o;
}

// `more` is merged over the base keys, so it can add a field such as `lockHours` and would also
// replace `color` or `lockType` if it named them.
inline Json Colour(eng::Color c, int lockType = 0, Json more = Json::object()) {
  Json j = {{"color", {c.r, c.g, c.b, c.a}}, {"lockType", lockType}};
  j.update(more);
  return j;
}

// Gives each test its own store, clock, log and runtime. Cars made by Car() share that store, so a
// test can commit on one car and build a second to see what was loaded back. A text to be loaded
// goes in through Store() before Car(), because enabling the car reads it.
class TuningTest : public ::testing::Test {
protected:
  static constexpr const char* kCarId = "tuned";

  // The members are already built when this body runs, so the store and clock are bound before
  // PlayerInfo is written. The content files and the type registration precede the runtime, and so
  // also the first Car() call that loads the prefab.
  TuningTest() {
    eng::log::SetEcho(false);
    content_.Write("resources/Materials/T/Paint.json", Material("Zev/MaskedStandart(Specular setup)", {0.8f, 0.1f, 0.1f, 1}).dump());
    content_.Write("resources/Materials/T/Rim.json", Material("Standard", {0.7f, 0.7f, 0.7f, 1}).dump());
    content_.Write("resources/Materials/T/Glass.json", Material("Standard (Specular setup)", {0.1f, 0.1f, 0.2f, 0.5f}, true).dump());
    content_.Write("resources/Materials/T/Tint.json", Material("Standard (Specular setup)", {0.05f, 0.05f, 0.08f, 0.5f}, true).dump());
    content_.Write("resources/Materials/T/Chrome.json", Material("ColorMask/Standard", {1, 1, 1, 1}).dump());
    content_.Write("resources/Materials/T/Plate.json", Material("Standard", {1, 1, 1, 1}).dump());
    const std::string root = "/Tuned/";
    const Json chassis = Json::array({{{"type", "CustomizableChasisRenderer"}}});
    const Json wheel = Json::array({{{"type", "CustomizableWheelRenderer"}}});
    // Tests address these entries by index, so a new one belongs at the end of its list. Body
    // colour 2 brings its own material, 3 and 4 carry locks; spoiler 0 is null, meaning none, so
    // SetSpoiler(2) picks the wing. The stored-text cases count on body colour 9 and wheel colour
    // 7 lying outside their lists.
    Json tuning = {
        {"carStateId", kCarId},
        {"customizeColor", true},
        {"colors", Json::array({Colour({1, 0, 0, 1}), Colour({0, 1, 0, 1}), Colour({0, 0, 1, 1}, 0, {{"material", "Materials/T/Chrome"}}),
                                Colour({1, 1, 0, 1}, 3, {{"lockHours", 2}}), Colour({1, 0, 1, 1}, 5, {{"unlockedMinutes", 10}})})},
        {"customizeWheelColor", true},
        {"wheelsPainter", root + "Wheels"},
        {"wheelColors", Json::array({Colour({0.2f, 0.2f, 0.2f, 1}), Colour({0.9f, 0.8f, 0.1f, 1})})},
        {"customizeWheels", true},
        {"customWheels", Json::array({{{"wheels", {root + "Wheels/Set0"}}}, {{"wheels", {root + "Wheels/Set1"}}}})},
        {"customizeSpoiler", true},
        {"customSpoilers", Json::array({{{"spoiler", nullptr}}, {{"spoiler", root + "Spoilers/Low"}}, {{"spoiler", root + "Spoilers/Wing"}}})},
        {"customizeHood", true},
        {"customHoods", Json::array({{{"hood", root + "Hoods/Flat"}}, {{"hood", root + "Hoods/Scoop"}}})},
        {"customizeTone", true},
        {"toner", {{"useClose", true}, {"material", "Materials/T/Tint"}}},
        {"customizeClirrens", true},
        {"customizeNumber", true},
        {"customizeDecals", true},
        {"decalTextureNames", {"_DecalTex"}}};
    // The root is inactive, so a clone stays disabled until Car() has run its setup. References
    // between parts are full paths from `/Tuned/`, so renaming a part means changing its path too.
    Json car = {
        {"name", "Tuned"},
        {"active", false},
        {"components", Json::array({{{"type", "CarTuningController"}, {"fields", tuning}},
                                    {{"type", "CarPainter"}, {"fields", {{"renderers", {root + "Body", root + "Roof"}}}}}})},
        {"children",
         Json::array({Part("Body", "Materials/T/Paint", chassis), Part("Roof", "Materials/T/Paint", chassis),
                      Part("Glass", "Materials/T/Glass", Json::array({{{"type", "CustomizableToneRenderer"}}})),
                      {{"name", "Wheels"},
                       {"components", Json::array({{{"type", "CarPainter"}, {"fields", {{"renderers", {root + "Wheels/Set0", root + "Wheels/Set1"}}}}}})},
                       {"children", Json::array({Part("Set0", "Materials/T/Rim", wheel), Part("Set1", "Materials/T/Rim", wheel, false)})}},
                      {{"name", "Spoilers"},
                       {"children", Json::array({Part("Low", "Materials/T/Rim", Json::array(), false),
                                                 Part("Wing", "Materials/T/Rim", Json::array(), false)})}},
                      {{"name", "Hoods"},
                       {"children", Json::array({Part("Flat", "Materials/T/Paint"), Part("Scoop", "Materials/T/Paint", Json::array(), false)})}},
                      [&] {
                        Json plate = Part("Plate", "Materials/T/Plate",
                                          Json::array({{{"type", "CarNumber"},
                                                        {"fields", {{"numberBackground", root + "Plate"}, {"numberText", root + "Plate/Text"}}}}}));
                        // Part() takes no children, so the text object is added to its result
                        // before the plate joins the car's list.
                        plate["children"] = Json::array({{{"name", "Text"}, {"components", Json::array({{{"type", "SurfaceText"}}})}}});
                        return plate;
                      }()})}};
    content_.Write("resources/Cars/Tuned.json", Json{{"objects", {car}}}.dump(1));
    RegisterGameTypes();
    runtime_ = std::make_unique<eng::Runtime>(eng::RuntimeConfig{content_.Dir()});
    PlayerInfo::SetCurrentCar(kCarId);
    PlayerInfo::SetFirstLaunchDate(kFirstLaunch);
  }
  // The runtime goes first, so that messages from its teardown are still kept from being echoed.
  ~TuningTest() override {
    runtime_.reset();
    eng::log::SetEcho(true);
  }

  /// A copy of the car, changed by `setup` before it is enabled (and so loads its state).
  CarTuningController& Car(const std::function<void(CarTuningController&)>& setup = {}) {
    eng::SceneObject* prefab = runtime_->LoadTemplate("Cars/Tuned");
    EXPECT_NE(prefab, nullptr);
    eng::SceneObject* car = runtime_->Clone(*prefab);
    auto* tuning = car->Get<CarTuningController>();
    if (setup) setup(*tuning);
    // Enabling is what loads the stored tuning, so texture names changed in `setup` are in place
    // when the decals are read.
    car->SetActive(true);
    return *tuning;
  }
  eng::Runtime& rt() { return *runtime_; }
  /// Disables and enables the car, as leaving the garage and entering a level does.
  static void Reenable(CarTuningController& car) {
    car.Owner().SetActive(false);
    car.Owner().SetActive(true);
  }

  // Walks down one name per slash, starting below the car itself. For "Wheels/Set1" the first pass
  // cuts at 6 and takes "Wheels"; the second starts at 7, takes "Set1" and moves `start` to 12,
  // past the length of 11.
  static eng::SceneObject& Child(CarTuningController& car, const std::string& path) {
    eng::SceneObject* o = &car.Owner();
    size_t start = 0;
    while (start <= path.size()) {
      // `find` gives npos for the last name; the minimum turns that into the path's end, so `slash
      // + 1` cannot wrap round to 0 and restart the walk.
      const size_t slash = std::min(path.find('/', start), path.size());
      const std::string name = path.substr(start, slash - start);
      eng::SceneObject* next = nullptr;
      for (const auto& c : o->Children())
        if (c->Name() == name) next = c.get();
      EXPECT_NE(next, nullptr) << path;
      o = next;
      start = slash + 1;
    }
    return *o;
  }
  static eng::Material& SlotMaterial(CarTuningController& car, const std::string& path) {
    return *Child(car, path).Get<RendererHolder>()->material();
  }

  std::string Stored() const { return store.GetText(CarTuningController::TuningPrefsTagOf(kCarId)); }
  void Store(const std::string& text) { store.SetText(CarTuningController::TuningPrefsTagOf(kCarId), text); }
  bool LoggedContaining(std::string_view part) const {
    for (const eng::LogLine& line : log.Lines())
      if (line.message.find(part) != std::string::npos) return true;
    return false;
  }

  // 480,000 hours after the Unix epoch, in ticks. The clock starts at the value the profile
  // records as first launch, so time since launch begins at zero.
  static constexpr int64_t kFirstLaunch = eng::kUnixEpochTicks + 20'000 * 24 * eng::kTicksPerHour;
  eng::MemorySettingsStore store;
  eng::ManualClock clock{kFirstLaunch};
  eng::LogCapture log;

private:
  testsupport::TempContent content_{"tuning"};
  // Declared after the store and clock it is built from, so it is released before them. The
  // runtime is declared later still and ends while the services are bound.
  eng::services::Binding binding_{store, clock};
  std::unique_ptr<eng::Runtime> runtime_;
};

}  // namespace tuningtest
