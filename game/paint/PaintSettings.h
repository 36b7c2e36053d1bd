// Paint mode's brush catalogue: the categories of brush pictures, how many of each are free, and the
// stored flags of the brushes and categories the player has unlocked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/texture.h"

/// The catalogue asset at SETTINGS_FILE, written by the content generator from its brush table.
class PaintSettings : public eng::Asset {
  ENG_TYPE(PaintSettings, eng::Asset)
public:
  static constexpr const char* SETTINGS_FILE = "Content/Paint";

  /// One category of brushes. The unlock flags live in the settings store under the hashed keys
  /// of "brush_{id}" (the whole category) and "brush_{id}_{index}" (one brush); 1 means unlocked,
  /// and nothing ever clears them.
  struct BrushCategory {
    ENG_STRUCT_NAMED(BrushCategory, "PaintSettings.BrushCategory")
    std::string name;   // shown to the player
    std::string id;     // part of the unlock keys: changing it forgets the player's unlocks
    std::string icon;   // resource path of the category button's picture
    /// Brushes with an index below this are free; -1 makes every brush free.
    int32_t lockedFrom = -1;
    std::vector<eng::Ref<eng::Texture>> brushes;  // in display order

    /// The whole category is unlocked.
    bool IsAvailable() const;
    void MakeAvailable() const;
    /// Whether brush `index` may be used: the category is unlocked, the brush's own flag is set,
    /// the index is below lockedFrom, or lockedFrom is -1 (in that order).
    bool IsBrushAvailable(int32_t index) const;
    /// Stores brush `index`'s flag; an index outside `brushes` is ignored (logged).
    void UnlockBrush(int32_t index) const;

    /// The settings keys of the two flags.
    std::string CategoryKey() const;
    std::string BrushKey(int32_t index) const;
    static void Describe(eng::TypeBuilder<BrushCategory>& t);
  };

  std::vector<BrushCategory> categories;

  /// The catalogue, loaded on first use and kept by the runtime; null when the resource is missing
  /// or is no catalogue, in which case the next call tries again.
  static PaintSettings* Instance();
  /// The catalogue's categories, or none without a catalogue (so callers need not test for it).
  static const std::vector<BrushCategory>& Categories();

  static void Describe(eng::TypeBuilder<PaintSettings>& t);
};
