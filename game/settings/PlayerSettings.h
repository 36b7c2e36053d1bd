// The player's settings: one table of every value the settings screen shows, kept in the profile,
// and what applies them to the running game (controls, window, picture, sound).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace eng {
class Runtime;
struct GraphicsDevice;
}

enum class SettingsTab : int32_t { Controls = 0, Display = 1, Graphics = 2, Audio = 3, Count = 4 };

/// How a value is shown and moved: a toggle (0 or 1), a choice (an index into `choices`) or a
/// range (low..high in steps of `step`, shown as a percentage when `percent`).
enum class SettingKind : int32_t { Toggle, Choice, Range };

struct SettingSpec {
  std::string key;  // the profile key
  SettingsTab tab;
  std::string label;
  SettingKind kind;
  float low = 0, high = 1, step = 1;
  float fallback = 0;                // the value while nothing is stored
  std::vector<std::string> choices;  // Choice: the names shown
  bool percent = false;
  bool graphics = false;  // one of the graphics preset's members
};

/// The graphics presets, in the order the "GraphicsPreset" choice shows them.
enum class GraphicsPreset : int32_t { Low = 0, Medium = 1, High = 2, Custom = 3 };

class PlayerSettings {
public:
  /// Every setting in screen order, tab by tab.
  static const std::vector<SettingSpec>& Table();
  /// The spec of a key, or null.
  static const SettingSpec* Find(std::string_view key);
  /// The stored value fitted to its spec (clamped, on a step, a whole choice), or its fallback
  /// when nothing usable is stored; 0, logged, for a key not in the table.
  static float Get(std::string_view key);
  /// Stores the value fitted to its spec and applies it to the current runtime at once. A member
  /// of the graphics preset turns the preset to the one its values now match (Custom when none);
  /// the preset itself writes its members. False when the key is unknown or the store refused.
  static bool Set(std::string_view key, float value);
  /// The value as the screen shows it: "On" / "Off", the choice's name, "75%", "1.2".
  static std::string Shown(const SettingSpec& spec, float value);

  /// Applies every value (and the stored bindings) to the runtime: at start and after a restore.
  static void ApplyAll(eng::Runtime& runtime);
  /// The preset whose members the values match now, else Custom.
  static GraphicsPreset MatchingPreset();
  /// The preset a machine gets that took `frameMilliseconds` for a frame of the menu (the
  /// median of a short measurement at first start): the best one that keeps a level at 60 fps.
  static GraphicsPreset PresetForFrameTime(double frameMilliseconds);
  /// Whether the first start has chosen the preset yet (the key is stored).
  static bool PresetChosen();
  /// Whether the device draws on the processor (a software rasteriser), where every pixel of
  /// the 3-D view costs processor time.
  static bool SoftwareRenderer(const eng::GraphicsDevice& device);
  /// The 3-D resolution a software rasteriser starts with, a fraction of the window.
  static constexpr float kSoftwareRenderScale = 0.75f;
  /// Once, while the profile holds no 3-D resolution: a software rasteriser gets
  /// kSoftwareRenderScale, stored like the player's own choice (the Display tab shows it and the
  /// player may move it). True when it chose.
  static bool FitToDevice(eng::Runtime& runtime, const eng::GraphicsDevice& device);

  /// The volumes and the background mute (which follows the window's focus) into the mixer.
  static void ApplyAudio(eng::Runtime& runtime);
  /// The input map's bindings, saved to the profile after a remap or a reset.
  static bool SaveBindings(eng::Runtime& runtime);

  /// Everything back to its default (bindings included), stored and applied.
  static void ResetAll(eng::Runtime& runtime);
};
