// Profile migration: each step converts one format into the next, in order.
#include "settings/ProfileFormat.h"

#include <string>

#include "core/EConstants.h"
#include "engine/log.h"
#include "engine/settings_store.h"

namespace {

/// Format 1 to 2: the settings screen arrives. A player who had switched shadows off in the old
/// control dialog keeps that choice: the graphics preset is fixed at Custom (what those values
/// are), so the first start's measurement does not turn shadows back on.
bool From1To2(eng::SettingsStore& store) {
  const eng::StoredValue shadows = store.Get(EConstants::SHADOWS_PREF);
  const int32_t* on = std::get_if<int32_t>(&shadows);
  if (on && *on != 1) return store.SetInt("GraphicsPreset", 3);
  return true;
}

}  // namespace

int32_t ProfileFormat::StoredFormat(const eng::SettingsStore& store) {
  const eng::StoredValue v = store.Get(kKey);
  if (std::holds_alternative<std::monostate>(v)) return 1;
  if (const int32_t* n = std::get_if<int32_t>(&v); n && *n >= 1) return *n;
  return 0;
}

ProfileFormat::Outcome ProfileFormat::Open(eng::SettingsStore& store) {
  if (store.Keys().empty()) {
    if (!store.SetInt(kKey, kCurrent)) eng::log::Error("Profile: the format number could not be written");
    return Outcome::Fresh;
  }
  int32_t format = StoredFormat(store);
  Outcome outcome = Outcome::Migrated;
  if (format == 0) {
    eng::log::Error(std::string("Profile: ") + kKey + " is unreadable; treating the profile as format 1");
    format = 1;
    outcome = Outcome::Broken;
  }
  if (format == kCurrent) return Outcome::Current;
  if (format > kCurrent) {
    eng::log::Warning("Profile: written by a newer build (format " + std::to_string(format) + ", this build knows up to " +
                      std::to_string(kCurrent) + "); opened read-only, nothing this run changes is kept");
    return Outcome::Newer;
  }
  // Every step in order; a step that fails leaves the number where it was, so the next start
  // tries again from there.
  if (format == 1) {
    if (!From1To2(store)) {
      eng::log::Error("Profile: migrating from format 1 failed; trying again at the next start");
      return outcome;
    }
    format = 2;
  }
  if (!store.SetInt(kKey, format)) eng::log::Error("Profile: the format number could not be written");
  eng::log::Info("Profile: migrated to format " + std::to_string(format));
  return outcome;
}
