// The brush catalogue and its stored unlock flags.
#include "paint/PaintSettings.h"

#include "core/HashedKey.h"
#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"
#include "engine/services.h"
#include "engine/settings_store.h"

void PaintSettings::BrushCategory::Describe(eng::TypeBuilder<BrushCategory>& t) {
  t.Field("name", &BrushCategory::name).Field("id", &BrushCategory::id).Field("icon", &BrushCategory::icon);
  t.Field("lockedFrom", &BrushCategory::lockedFrom).Field("brushes", &BrushCategory::brushes);
}

std::string PaintSettings::BrushCategory::CategoryKey() const { return HashedKey("brush_" + id); }

std::string PaintSettings::BrushCategory::BrushKey(int32_t index) const {
  return HashedKey("brush_" + id + "_" + std::to_string(index));
}

bool PaintSettings::BrushCategory::IsAvailable() const { return eng::services::Store().GetInt(CategoryKey(), 0) == 1; }

void PaintSettings::BrushCategory::MakeAvailable() const { eng::services::Store().SetInt(CategoryKey(), 1); }

bool PaintSettings::BrushCategory::IsBrushAvailable(int32_t index) const {
  if (IsAvailable()) return true;
  if (eng::services::Store().GetInt(BrushKey(index), 0) == 1) return true;
  return index < lockedFrom || lockedFrom == -1;
}

void PaintSettings::BrushCategory::UnlockBrush(int32_t index) const {
  // A stale offer (the catalogue changed under it) must not leave flags no brush will ever read.
  if (index < 0 || static_cast<size_t>(index) >= brushes.size()) {
    eng::log::Warning("PaintSettings: category " + id + " has no brush " + std::to_string(index) + " to unlock");
    return;
  }
  eng::services::Store().SetInt(BrushKey(index), 1);
}

void PaintSettings::Describe(eng::TypeBuilder<PaintSettings>& t) { t.Field("categories", &PaintSettings::categories); }

PaintSettings* PaintSettings::Instance() {
  eng::Runtime* rt = eng::Runtime::Current();
  // The runtime keeps what it loaded and keeps nothing when the load failed, so a missing
  // catalogue is looked for again on the next call.
  return rt ? rt->Load<PaintSettings>(SETTINGS_FILE) : nullptr;
}

const std::vector<PaintSettings::BrushCategory>& PaintSettings::Categories() {
  static const std::vector<BrushCategory> none;
  const PaintSettings* settings = Instance();
  return settings ? settings->categories : none;
}
