// The settings table, its stored values and how each reaches the game.
#include "settings/PlayerSettings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "core/EConstants.h"
#include "core/ExtendedPrefs.h"
#include "engine/audio.h"
#include "engine/controls.h"
#include "engine/display_options.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/runtime.h"
#include "engine/services.h"
#include "world/SceneSettings.h"

namespace {

// A toggle is kept as a number like the rest: low 0, high 1, step 1, with the fallback turned into
// 1 or 0. The two closing flags are `percent` and `graphics`; `Graphics()` is what turns on the
// second.
SettingSpec Toggle(const char* key, SettingsTab tab, const char* label, bool fallback) {
  return {key, tab, label, SettingKind::Toggle, 0, 1, 1, fallback ? 1.0f : 0.0f, {}, false, false};
}
// The value of a choice is an index into `choices`, so five entries give the range 0 to 4. The
// list must not be empty, because the upper bound would then be -1, below the lower one, which
// `std::clamp` in `Fit` does not allow.
SettingSpec Choice(const char* key, SettingsTab tab, const char* label, std::vector<std::string> choices, int fallback) {
  const float last = static_cast<float>(choices.size()) - 1;
  return {key, tab, label, SettingKind::Choice, 0, last, 1, static_cast<float>(fallback), std::move(choices), false, false};
}
SettingSpec Range(const char* key, SettingsTab tab, const char* label, float low, float high, float step, float fallback,
                  bool percent) {
  return {key, tab, label, SettingKind::Range, low, high, step, fallback, {}, percent, false};
}
// Marks a setting as belonging to the presets, which makes `PlayerSettings::Set` work out the
// preset again after the setting changes.
SettingSpec Graphics(SettingSpec s) {
  s.graphics = true;
  return s;
}

constexpr const char* kPreset = "GraphicsPreset";

// The frame caps in the order of the "FrameCap" choice.
constexpr int kFrameCaps[] = {eng::DisplayOptions::kVsync, 30, 60, 120, 0};
// These arrays are indexed by the stored choice, so their order and length must follow the choice
// lists in `Table()`. Shadow detail 1, for example, is "1024" there and 1024 here.
constexpr int kShadowSizes[] = {512, 1024, 2048};
constexpr int kLightCounts[] = {8, 32, 128, eng::kMaxLocalLights};
constexpr int kSamples[] = {0, 2, 4};

/// The members of each preset but Custom: Shadows, ShadowResolution, ViewDistance, LightCount, AntiAliasing.
struct PresetValues {
  // These are setting values, not the sizes they lead to: `shadowResolution` 1 means 1024 and
  // `lightCount` 3 means "All", while `viewDistance` is the fraction itself.
  float shadows, shadowResolution, viewDistance, lightCount, antiAliasing;
};
// High is what the levels were made to look like (the scene's 1024 shadow map, every light); the
// cheaper ones give up shadows, distance and lights first, which cost most on software OpenGL.
constexpr PresetValues kPresets[] = {
    {0, 0, 0.5f, 0, 0},   // Low
    {1, 1, 0.75f, 1, 0},  // Medium
    {1, 1, 1.0f, 3, 0},   // High
};

// The order must match the `members` arrays built in `Set` and `MatchingPreset`, which pair with
// these keys by position. Each key must also be in `Table()`, since `Set` dereferences the result
// of `Find` without a test.
const char* const kGraphicsMembers[] = {EConstants::SHADOWS_PREF, "ShadowResolution", "ViewDistance", "LightCount",
                                        "AntiAliasing"};

// Brings any number into the setting's range and onto its grid. It runs both on writing and on
// reading, so a stored value that is out of range is corrected whenever it is read, without being
// rewritten.
float Fit(const SettingSpec& s, float v) {
  // NaN has to go first: it would pass through the clamp and later be cast to an integer, which is
  // undefined.
  if (!std::isfinite(v)) return s.fallback;
  v = std::clamp(v, s.low, s.high);
  if (s.kind != SettingKind::Range) return std::round(v);
  // Steps are counted from `low`, not from zero. With low 0.5 and step 0.1, 1.27 is 7.7 steps up,
  // rounds to 8 and becomes 1.3. The outer clamp catches a last step that lands past `high`.
  if (s.step > 0) v = std::clamp(s.low + std::round((v - s.low) / s.step) * s.step, s.low, s.high);
  return v;
}

// `Set` tests this for null, so a value can be stored while no runtime exists.
eng::Runtime* Current() { return eng::Runtime::Current(); }

/// Puts one value where the game reads it.
void ApplyOne(eng::Runtime& rt, const SettingSpec& s, float v) {
  eng::DisplayOptions& d = rt.Single<eng::DisplayOptions>();
  const std::string& k = s.key;
  const int i = static_cast<int>(v);
  // Reads the whole tuning, changes one field and writes it back, so the other tuning settings
  // keep their values.
  auto tuning = [&](auto set) {
    eng::Controls& c = rt.Single<eng::Controls>();
    eng::ControlTuning t = c.Tuning();
    set(t);
    c.SetTuning(t);
  };
  if (k == "PadDeadZone") tuning([&](eng::ControlTuning& t) { t.padDeadZone = v; });
  else if (k == "SteerSensitivity") tuning([&](eng::ControlTuning& t) { t.steerSensitivity = v; });
  else if (k == "KeySteerRamp") tuning([&](eng::ControlTuning& t) { t.keyRamp = v; });
  else if (k == "TiltZero") tuning([&](eng::ControlTuning& t) { t.tiltZeroDegrees = v; });
  else if (k == "Fullscreen") {
    d.fullscreen = v != 0;
    d.fullscreenChosen = true;
    // Within this function only full screen and the frame cap raise `revision`, and they do so
    // even when the value is unchanged; the other display fields are simply written.
    ++d.revision;
  } else if (k == "FrameCap") {
    d.frameCap = kFrameCaps[std::clamp(i, 0, 4)];
    ++d.revision;
  } else if (k == "RenderScale") d.renderScale = v;
  else if (k == "UiScale") d.uiScale = v;
  else if (k == "ShadowResolution") d.shadowResolution = kShadowSizes[std::clamp(i, 0, 2)];
  else if (k == "ViewDistance") d.viewDistance = v;
  else if (k == "LightCount") d.maxLocalLights = kLightCounts[std::clamp(i, 0, 3)];
  else if (k == "AntiAliasing") d.msaaSamples = kSamples[std::clamp(i, 0, 2)];
  else if (k == EConstants::SHADOWS_PREF) {
    // The level's own switch lights or darkens every light of the scene and stores the choice.
    // Without one (the menu) the value is only stored; the next level reads it.
    for (ToggleShadows* t : rt.FindAll<ToggleShadows>()) t->OnTggleStateChanged(v != 0);
  } else if (k == "MasterVolume" || k == "MusicVolume" || k == "EffectsVolume" || k == "MuteInBackground") {
    // `v` is not used here: `ApplyAudio` reads all four audio settings back from the store. The
    // new value must therefore be stored, or the old one deleted, before this is called.
    PlayerSettings::ApplyAudio(rt);
  }
}

// Ranges are stored as floats, toggles and choices as integers. `v` should already have been
// through `Fit`, as the cast drops any fraction.
bool Store(const SettingSpec& s, float v) {
  eng::SettingsStore& store = eng::services::Store();
  if (s.kind == SettingKind::Range) return store.SetFloat(s.key, v);
  return store.SetInt(s.key, static_cast<int32_t>(v));
}

}  // namespace

// Built on first use and never changed afterwards, so the pointers that `Find` returns stay valid.
// The fallbacks of the five preset members equal the High row, which agrees with the preset's own
// fallback of 2.
const std::vector<SettingSpec>& PlayerSettings::Table() {
  using T = SettingsTab;
  static const std::vector<SettingSpec> table = {
      Range("PadDeadZone", T::Controls, "Gamepad dead zone", 0, 0.5f, 0.05f, eng::Input::kDeadZone, true),
      Range("SteerSensitivity", T::Controls, "Steering sensitivity", 0.5f, 2, 0.1f, 1, true),
      Range("KeySteerRamp", T::Controls, "Keyboard steering speed", 0.5f, 2, 0.1f, 1, true),
      Toggle("ScreenControls", T::Controls, "On-screen controls", true),
      Range("ScreenControlsSize", T::Controls, "On-screen controls size", 0.75f, 1.5f, 0.05f, 1, true),
      Range("TiltZero", T::Controls, "Tilt rest angle", -45, 45, 1, 0, false),
      Toggle("Fullscreen", T::Display, "Full screen", false),
      Choice("FrameCap", T::Display, "Frame cap", {"Vsync", "30", "60", "120", "None"}, 0),
      Range("RenderScale", T::Display, "3-D resolution", 0.5f, 1, 0.05f, 1, true),
      Range("UiScale", T::Display, "Interface size", 0.75f, 1.5f, 0.05f, 1, true),
      Toggle("ShowFps", T::Display, "Frame counter", false),
      Choice(kPreset, T::Graphics, "Preset", {"Low", "Medium", "High", "Custom"}, 2),
      Graphics(Toggle(EConstants::SHADOWS_PREF, T::Graphics, "Shadows", true)),
      Graphics(Choice("ShadowResolution", T::Graphics, "Shadow detail", {"512", "1024", "2048"}, 1)),
      Graphics(Range("ViewDistance", T::Graphics, "View distance", 0.5f, 1, 0.05f, 1, true)),
      Graphics(Choice("LightCount", T::Graphics, "Lights", {"8", "32", "128", "All"}, 3)),
      Graphics(Choice("AntiAliasing", T::Graphics, "Anti-aliasing (next start)", {"Off", "2x", "4x"}, 0)),
      Range("MasterVolume", T::Audio, "Master volume", 0, 1, 0.05f, 1, true),
      Range("MusicVolume", T::Audio, "Music", 0, 1, 0.05f, 1, true),
      Range("EffectsVolume", T::Audio, "Effects", 0, 1, 0.05f, 1, true),
      Toggle("MuteInBackground", T::Audio, "Mute in the background", true),
  };
  return table;
}

const SettingSpec* PlayerSettings::Find(std::string_view key) {
  for (const SettingSpec& s : Table())
    if (s.key == key) return &s;
  return nullptr;
}

// Accepts an integer or a float whatever the setting's kind. A missing value or a text gives the
// fallback, and an unknown key is logged and gives 0.
float PlayerSettings::Get(std::string_view key) {
  const SettingSpec* s = Find(key);
  if (!s) {
    eng::log::Error("Settings: no setting " + std::string(key));
    return 0;
  }
  const eng::StoredValue v = eng::services::Store().Get(s->key);
  if (const int32_t* i = std::get_if<int32_t>(&v)) return Fit(*s, static_cast<float>(*i));
  if (const float* f = std::get_if<float>(&v)) return Fit(*s, *f);
  if (std::holds_alternative<std::string>(v))
    eng::log::Warning("Settings: " + s->key + " holds a text; using its default");
  return s->fallback;
}

bool PlayerSettings::Set(std::string_view key, float value) {
  const SettingSpec* s = Find(key);
  if (!s) {
    eng::log::Error("Settings: no setting " + std::string(key));
    return false;
  }
  const float v = Fit(*s, value);
  bool ok = true;
  // Choosing a preset writes and applies its five members one by one. Custom has no row in
  // `kPresets`, so choosing it stores only the preset and leaves the members as they are.
  if (s->key == kPreset) {
    const int p = static_cast<int>(v);
    if (p != static_cast<int>(GraphicsPreset::Custom)) {
      const PresetValues& pv = kPresets[p];
      const float members[] = {pv.shadows, pv.shadowResolution, pv.viewDistance, pv.lightCount, pv.antiAliasing};
      for (size_t m = 0; m < std::size(kGraphicsMembers); ++m) {
        const SettingSpec& ms = *Find(kGraphicsMembers[m]);
        // `Store` stands before `&& ok` so that one failed write does not skip the writes after
        // it; the failure still reaches the result.
        ok = Store(ms, members[m]) && ok;
        if (eng::Runtime* rt = Current()) ApplyOne(*rt, ms, members[m]);
      }
    }
    return Store(*s, v) && ok;
  }
  ok = Store(*s, v);
  // The value is applied even if storing it failed, so it can still take effect for the current
  // run.
  if (eng::Runtime* rt = Current()) ApplyOne(*rt, *s, v);
  // Must follow the store above, because `MatchingPreset` reads the members back. From High, a
  // view distance of 0.75 matches no row and gives Custom; lowering Lights to "32" as well gives
  // Medium.
  if (ok && s->graphics) ok = Store(*Find(kPreset), static_cast<float>(MatchingPreset()));
  return ok;
}

std::string PlayerSettings::Shown(const SettingSpec& s, float v) {
  switch (s.kind) {
    case SettingKind::Toggle: return v != 0 ? "On" : "Off";
    case SettingKind::Choice: {
      const size_t i = static_cast<size_t>(std::clamp(static_cast<int>(v), 0, static_cast<int>(s.choices.size()) - 1));
      return s.choices.empty() ? "" : s.choices[i];
    }
    case SettingKind::Range: break;
  }
  char buf[32];
  // Rounding instead of truncating keeps a product just under 35 from showing as 34%.
  if (s.percent) std::snprintf(buf, sizeof buf, "%d%%", static_cast<int>(std::lround(v * 100)));
  else std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}

// Compares through `Get`, so members that were never stored count with their fallbacks. The
// tolerance of 1e-4 absorbs float error from the stepping in `Fit` and is far smaller than the
// 0.05 step of the view distance.
GraphicsPreset PlayerSettings::MatchingPreset() {
  for (int p = 0; p < 3; ++p) {
    const PresetValues& pv = kPresets[p];
    const float members[] = {pv.shadows, pv.shadowResolution, pv.viewDistance, pv.lightCount, pv.antiAliasing};
    bool same = true;
    for (size_t m = 0; m < std::size(kGraphicsMembers) && same; ++m)
      same = std::fabs(Get(kGraphicsMembers[m]) - members[m]) < 1e-4f;
    if (same) return static_cast<GraphicsPreset>(p);
  }
  return GraphicsPreset::Custom;
}

// Negative and NaN times fail the first test and give Medium. Both limits are inclusive: 5.5 ms is
// still High, 7 ms is Medium and 9.1 ms is Low.
GraphicsPreset PlayerSettings::PresetForFrameTime(double ms) {
  // The menu costs less than a level with traffic and lamps at night (about a third on software
  // OpenGL), so a machine needs the menu well under the 16.7 ms of 60 fps to hold it in a level.
  if (!(ms >= 0)) return GraphicsPreset::Medium;
  if (ms <= 5.5) return GraphicsPreset::High;
  if (ms <= 9.0) return GraphicsPreset::Medium;
  return GraphicsPreset::Low;
}

// Also true once a single graphics setting has been changed, as `Set` then stores the matching
// preset.
bool PlayerSettings::PresetChosen() { return eng::services::Store().Has(kPreset); }

bool PlayerSettings::SoftwareRenderer(const eng::GraphicsDevice& device) {
  // The rasterisers that run on the processor name themselves in the device's name.
  std::string name = device.renderer;
  // The words searched for are in lower case. The `unsigned char` parameter matters because
  // `std::tolower` is undefined for negative values.
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const char* word : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
    if (name.find(word) != std::string::npos) return true;
  return false;
}

bool PlayerSettings::FitToDevice(eng::Runtime& rt, const eng::GraphicsDevice& device) {
  static constexpr const char* kRenderScale = "RenderScale";
  // A stored scale is left alone, whoever wrote it. The value stored below therefore makes later
  // calls return false, until `ResetAll` deletes the key.
  if (eng::services::Store().Has(kRenderScale) || !SoftwareRenderer(device)) return false;
  const SettingSpec& spec = *Find(kRenderScale);
  if (!Store(spec, kSoftwareRenderScale)) return false;
  ApplyOne(rt, spec, kSoftwareRenderScale);
  eng::log::Info("Settings: a software rasteriser (" + device.renderer + "); the 3-D view starts at " +
                 std::to_string(static_cast<int>(std::lround(kSoftwareRenderScale * 100))) + "% of the window");
  return true;
}

void PlayerSettings::ApplyAll(eng::Runtime& rt) {
  eng::Controls& controls = rt.Single<eng::Controls>();
  // Loaded before the loop, so the tuning settings are applied on top of what the controls took
  // from the store.
  controls.Load(eng::services::Store());
  for (const SettingSpec& s : Table()) {
    // The preset needs no applying of its own, because its members are rows of this table too.
    if (s.key == kPreset || s.key == EConstants::SHADOWS_PREF) continue;  // the level's switch reads "Shadows" itself
    // The window's state stays the window's own until the player picks one here.
    if (s.key == "Fullscreen" && !eng::services::Store().Has(s.key)) continue;
    ApplyOne(rt, s, Get(s.key));
  }
}

void PlayerSettings::ApplyAudio(eng::Runtime& rt) {
  // Focus is sampled at the moment of the call, so a change of focus reaches the mix only when
  // this runs again.
  const bool background = Get("MuteInBackground") != 0 && !rt.Single<eng::Input>().Focused();
  eng::audio::SetMix(Get("MasterVolume"), Get("MusicVolume"), Get("EffectsVolume"), background);
}

bool PlayerSettings::SaveBindings(eng::Runtime& rt) { return rt.Single<eng::Controls>().Save(eng::services::Store()); }

void PlayerSettings::ResetAll(eng::Runtime& rt) {
  eng::SettingsStore& store = eng::services::Store();
  // Deleting comes before applying because `ApplyAudio` reads the store and must find the
  // fallbacks. The preset and the shadows keep their keys here, since the last line overwrites
  // both.
  for (const SettingSpec& s : Table())
    if (s.key != kPreset && s.key != EConstants::SHADOWS_PREF) store.Delete(s.key);
  rt.Single<eng::Controls>().ResetToDefaults();
  SaveBindings(rt);
  for (const SettingSpec& s : Table())
    if (s.key != kPreset) ApplyOne(rt, s, s.fallback);
  // Stores the High members explicitly, so after a reset those five keys and the preset are
  // present in the store rather than absent.
  Set(kPreset, static_cast<float>(GraphicsPreset::High));
}
