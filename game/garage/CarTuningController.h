// One car's customisation: the options its template offers, what the model shows now, the last
// committed choice, and that choice's stored text in the settings store.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/ContentSettings.h"
#include "engine/material.h"
#include "engine/render_components.h"
#include "engine/runtime.h"
#include "engine/scene_object.h"
#include "engine/texture.h"

class CarPainter;
class CustomizableToneRenderer;

/// The kinds of change GetChanges reports; only WHEEL to NUMBER are ever reported.
enum class TuningOptions : int32_t {
  WHEEL = 0, SPOILER = 1, HOOD = 2, TONE = 3, CLIRRENS = 4, PAINT = 5, NUMBER = 6,
  ENGINE = 7, SUSPENSION = 8, TIRES = 9, BRAKES = 10
};

/// One wheel set: the model parts shown or hidden together.
struct CustomWheel {
  ENG_STRUCT(CustomWheel)
  std::vector<eng::Ref<eng::SceneObject>> wheels;
  int32_t cost = 0;  // data only
  void SetActive(bool value) const;
  static void Describe(eng::TypeBuilder<CustomWheel>& t);
};

struct CustomSpoiler {
  ENG_STRUCT(CustomSpoiler)
  eng::Ref<eng::SceneObject> spoiler;  // none: the "no spoiler" choice
  int32_t cost = 0;
  void SetActive(bool value) const;
  static void Describe(eng::TypeBuilder<CustomSpoiler>& t);
};

struct CustomHood {
  ENG_STRUCT(CustomHood)
  eng::Ref<eng::SceneObject> hood;
  int32_t cost = 0;
  void SetActive(bool value) const;
  static void Describe(eng::TypeBuilder<CustomHood>& t);
};

/// The glass tint: a material whose colour alpha carries the strength, put on the glass slots.
struct GlassTone {
  ENG_STRUCT(GlassTone)
  bool useClose = false;  // work on a copy of `material` (one per car), never on the template
  eng::Ref<eng::Material> material;
  std::vector<eng::Ref<CustomizableToneRenderer>> renderers;  // filled when the car is enabled
  static void Describe(eng::TypeBuilder<GlassTone>& t);
};

/// A ride-height range (data only).
struct ClirrensConfig {
  ENG_STRUCT(ClirrensConfig)
  float min = 0, max = 0;
  static void Describe(eng::TypeBuilder<ClirrensConfig>& t);
};

/// The painted decals of a car: one texture per decal slot name when hasDecals.
struct DecalState {
  static constexpr char SEPARATOR = '-';
  static constexpr const char* DECAL_STATE_FORMAT = "[{0}-{1}]";
  bool hasDecals = false;
  std::vector<std::shared_ptr<eng::Texture>> textures;  // owned here; materials hold weak refs

  /// "[True-<png>_<png>]" or "[False-]"; empty when a texture cannot be encoded.
  std::optional<std::string> serialize() const;
  /// The state a stored text names. Nullopt, with `error` set, when a texture piece does not
  /// decode (or is over the size cap); a text that is not a decal state at all reads as no decals.
  static std::optional<DecalState> deserialize(std::string_view input, std::string* error = nullptr);
};

/// A bundle of scene data that no operation reads (kept so templates can carry it).
struct OptionalObject {
  ENG_STRUCT(OptionalObject)
  int32_t id = -1;
  eng::Ref<eng::SceneObject> optionalObject;
  std::string sprite;
  int32_t cost = 100;
  static void Describe(eng::TypeBuilder<OptionalObject>& t);
};

struct TireTear {
  ENG_STRUCT(TireTear)
  std::string name = "custom";
  int32_t cost = 500;
  float frictionValue = 0;
  static void Describe(eng::TypeBuilder<TireTear>& t);
};

class CarTuningController : public eng::Component {
  ENG_TYPE(CarTuningController, eng::Component)
public:
  static constexpr int32_t COST_FREE = 0;

  /// How a selectable colour is locked.
  enum class LockType : int32_t { None = 0, Money = 1, ByAd = 2, ByTime = 3, Timed = 5 };

  /// One selectable colour of the body or the wheels.
  struct ColorState {
    ENG_STRUCT_NAMED(ColorState, "CarTuningController.ColorState")
    eng::Ref<eng::Material> material;  // when set the paint takes this material's look
    eng::Color color = eng::Color::White();
    bool customTuningColor = false;
    eng::Color tuningColor = eng::Color::White();  // for the extra painters when customTuningColor
    std::string sprite;                             // button picture (resource path)
    eng::Color spriteColor = eng::Color::White();   // data only
    LockType lockType = LockType::None;
    int32_t cost = 500;             // data only
    float lockHours = 0;            // ByTime: hours after the first launch until it opens
    float unlockedMinutes = 1;      // Timed: minutes it stays open after an advert
    int64_t lastRewardTime = 0;     // Timed: ticks of the last advert watched for it
    bool isRewardRecieved = false;  // ByAd: its advert was watched
    int32_t colorNumber = -1;       // its index in its list, set when the car is enabled

    /// Takes its index and the profile's advert records for the current car and that index.
    void Init(int32_t number);
    /// Open now? ByTime: the first launch plus lockHours is past; Timed: less than
    /// unlockedMinutes have passed since the last advert (never for a stamp in the future).
    bool IsAvailable() const;
    /// Records an advert watched for it (Timed: now; ByAd: for good); other kinds do nothing.
    void MakeAvailable();
    static void Describe(eng::TypeBuilder<ColorState>& t);
  };

  // ---- the template's options ----
  bool saveInPrefs = true;  // load on enable and store on commit
  std::string carStateId;   // catalogue id of the car: names the stored state
  std::vector<eng::Ref<CarPainter>> tuningPainters;  // extra painters given the body colour as a plain colour
  bool customizeWheels = false;
  std::vector<CustomWheel> customWheels;
  int32_t defaultWheel = 0;
  bool customizeSpoiler = false;
  std::vector<CustomSpoiler> customSpoilers;
  int32_t defaultSpoiler = 0;
  bool customizeHood = false;
  std::vector<CustomHood> customHoods;
  int32_t defaultHood = 0;
  bool customizeTone = false;
  GlassTone toner;
  float defaultTone = 0.5f;
  bool customizeClirrens = false;
  std::optional<ClirrensConfig> frontClirrens, rearClirrens;
  float defaultClirrens = 0.5f;
  bool customizeColor = false;
  std::vector<ColorState> colors;
  int32_t defaultColor = 0;
  bool customizeWheelColor = false;
  eng::Ref<CarPainter> wheelsPainter;
  std::vector<ColorState> wheelColors;
  int32_t defaultWheelColor = 0;
  bool customizeNumber = false;
  std::string defaultNumber = "PLAYER";
  bool customizeDecals = false;
  std::vector<std::string> decalTextureNames{"_MainTex"};
  DecalState decalState;

  // ---- current values (what the model shows, a preview included) ----
  int32_t ColorIndex() const { return colorIndex_; }
  const std::optional<std::string>& Number() const { return number_; }
  int32_t WheelColor() const { return wheelColor_; }
  float ToneValue() const { return toneValue_; }
  float ClirrensValue() const { return clirrensValue_; }
  int32_t WheelIndex() const { return wheelIndex_; }
  int32_t SpoilerIndex() const { return spoilerIndex_; }
  int32_t HoodIndex() const { return hoodIndex_; }

  // ---- last committed values, and the colours a colour preview returns to ----
  int32_t lastColorIndex = 0;
  std::string lastNumber;
  int32_t lastWheelColor = 0;
  float lastToneValue = 0;
  float lastClirrensValue = 0;
  int32_t lastWheelIndex = 0;
  int32_t lastSpoilerIndex = 0;
  int32_t lastHoodIndex = 0;
  int32_t savedColor = 0, savedWheelColor = 0;

  // ---- class-level ----
  /// The settings key of a car's stored tuning: the hashed key of "<carId>_tuningstate".
  static std::string TuningPrefsTagOf(std::string_view carId);
  static std::string TuningPrefsTagOf(const ContentSettings::CarState& state);
  /// The stored tuning text of that car; empty when none is stored.
  static std::string TuningStateOf(std::string_view carId);

  /// The tone as stored: the shortest text that reads back to the same float, with this decimal
  /// separator ('.' or ',').
  static std::string FormatTone(float value, char decimalSeparator);
  /// A stored tone written with either separator; nullopt for anything else (or not finite).
  static std::optional<float> ParseTone(std::string_view text);
  /// A plate text safe to store: "|" and control characters become spaces.
  static std::string SanitizeNumber(std::string_view number);

  // ---- the stored state ----
  std::string PrefsTag() const { return TuningPrefsTagOf(carStateId); }
  std::string TuningState() const { return TuningStateOf(carStateId); }
  void SetTuningState(const std::string& state) const;
  void Load() { ApplyTuningState(TuningState()); }
  /// Puts a stored text on the model. False (logged, Reset run) when it cannot be read; a broken
  /// decal piece only drops the decals and keeps the rest.
  bool ApplyTuningState(const std::string& state);
  /// The stored text of the current values.
  std::string CreateTuningState() const;
  /// Stores CreateTuningState; keeps the stored text when the decals cannot be encoded.
  void Save();

  // ---- commit and revert ----
  /// Commits the current values (a previewed locked colour included) and stores them.
  void Apply();
  /// Every customisable option back to its last committed value.
  void Reset();
  void ResetColor() { SetCarColor(savedColor); }
  void ResetWheelColor() { SetWheelColor(savedWheelColor); }
  /// What differs from the last commit, in the order WHEEL, SPOILER, HOOD, PAINT, NUMBER,
  /// CLIRRENS, TONE (a wheel colour change is not reported).
  std::vector<TuningOptions> GetChanges() const;

  // ---- putting one value on the model ----
  /// Ignored outside colors.
  void SetCarColor(int32_t index);
  /// False (logged) outside wheelColors or without a wheelsPainter; WheelColor is set anyway.
  bool SetWheelColor(int32_t index);
  void SetTone(float value);
  void SetWheelsClirrens(float value);
  /// Outside customWheels: nothing changes (logged).
  void SetWheelIndex(int32_t index);
  /// Outside the list every spoiler / hood is hidden (-1 is the "none" choice; other values are logged).
  void SetSpoiler(int32_t index);
  void SetHood(int32_t index);
  void SetNumber(const std::string& number);
  /// Puts decalState on the body's slots; with no decals the slots get back what they showed first.
  void ApplyDecalState();
  /// decalState := what is painted in the body's decal slots now (render textures read back).
  void ReadDecalState();
  /// Forgets the decals and commits.
  void ClearDecals();
  /// A random wheel set, clearance, tint, colour, spoiler and hood, the default plate; not committed.
  void Randomize();

  void OnEnable() override;
  static void Describe(eng::TypeBuilder<CarTuningController>& t);

private:
  /// The stored text of the current values; nullopt when a decal texture cannot be encoded.
  std::optional<std::string> BuildTuningState() const;
  /// The current values' first four fields, then `decals`.
  std::string StateWith(std::string_view decals) const;
  /// The painter on the car's own object; null when none.
  CarPainter* OwnPainter() const;
  std::string Who() const;

  int32_t colorIndex_ = 0;
  std::optional<std::string> number_;
  int32_t wheelColor_ = 0;
  float toneValue_ = 0;
  float clirrensValue_ = 0;
  int32_t wheelIndex_ = 0;
  int32_t spoilerIndex_ = 0;
  int32_t hoodIndex_ = 0;

  std::unique_ptr<eng::Material> toneCopy_;  // the one tint copy of this car (useClose)
  /// What each decal slot showed before decals were put on it, by holder material and slot.
  struct OriginalSlot {
    eng::Ref<eng::Material> material;
    std::string slot;
    eng::Ref<eng::Texture> texture;
  };
  std::vector<OriginalSlot> originalSlots_;
  std::mt19937 random_ = eng::NewRandomStream();
};
