// The car's tuning: its stored text, the load / commit / revert cycle, the colour locks, and the
// operations that put one value on the model.
#include "garage/CarTuningController.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/Culture.h"
#include "core/HashedKey.h"
#include "core/PlayerInfo.h"
#include "engine/clock.h"
#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "engine/render.h"
#include "engine/services.h"
#include "garage/CarAppearance.h"
#include "garage/CarNumber.h"
#include "garage/TextureSerializer.h"

namespace {
/// Stored texts can hold megabytes of pictures; the log gets their start and their length.
std::string Shown(std::string_view text) {
  // Texts up to 160 bytes pass whole. A longer one, say 5000 bytes, gives its first 160 followed
  // by "... (5000 characters)".
  constexpr size_t kShown = 160;
  if (text.size() <= kShown) return std::string(text);
  return std::string(text.substr(0, kShown)) + "... (" + std::to_string(text.size()) + " characters)";
}

std::string_view Trim(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

/// A decimal 32-bit integer with an optional sign, white space around allowed.
std::optional<int32_t> ParseInt(std::string_view text) {
  // std::from_chars accepts neither leading white space nor a plus sign, so both are removed
  // first: " +7 " reads as 7.
  text = Trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing text such as "7x", and the error code covers a value too large
  // for 32 bits, so a damaged number is never read in part.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::vector<std::string_view> Split(std::string_view text, char at) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  // The loop runs one step past the last character to push the final piece. The result therefore
  // holds at least one piece, even for an empty text, and callers may read pieces[0] unchecked.
  // "a||b" gives "a", "" and "b". The pieces are views into the input, which must outlive them.
  for (size_t i = 0; i <= text.size(); ++i)
    if (i == text.size() || text[i] == at) {
      pieces.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  return pieces;
}

// NaN needs its own case because std::clamp would hand it back unchanged, and a NaN value compares
// unequal to everything, itself included, so GetChanges would report it after every commit.
float Clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

std::string CurrentCarId() { return PlayerInfo::CurrentCar().value_or(std::string()); }
}  // namespace

// ---- nested types ---------------------------------------------------------------------------

void CustomWheel::SetActive(bool value) const {
  for (const auto& part : wheels)
    if (eng::SceneObject* o = part.get()) o->SetActive(value);
}
void CustomSpoiler::SetActive(bool value) const {
  if (eng::SceneObject* o = spoiler.get()) o->SetActive(value);
}
void CustomHood::SetActive(bool value) const {
  if (eng::SceneObject* o = hood.get()) o->SetActive(value);
}

// The stored records are looked up by the player's current car and the colour's number, so the
// number is set before the two lookups. OnEnable passes each entry's index in its list.
void CarTuningController::ColorState::Init(int32_t number) {
  colorNumber = number;
  const std::string car = CurrentCarId();
  lastRewardTime = PlayerInfo::GetLastTimedRewardTime(car, colorNumber);
  isRewardRecieved = PlayerInfo::IsRewardRecieved(car, colorNumber);
}

bool CarTuningController::ColorState::IsAvailable() const {
  const int64_t now = eng::services::UtcNowTicks();
  switch (lockType) {
    case LockType::None: return true;
    case LockType::Money: return false;
    case LockType::ByAd: return isRewardRecieved;
    case LockType::ByTime:
      // With lockHours at 24 the colour opens once more than 24 hours have passed since the first
      // launch. The saturating sum keeps a huge lockHours at the end of the range, where a wrapped
      // sum could fall in the past and open the colour.
      return eng::SaturatingAddTicks(PlayerInfo::FirstLaunchDate(), eng::ScaledTicks(lockHours, eng::kTicksPerHour)) < now;
    case LockType::Timed: {
      // Open from the advert's stamp for unlockedMinutes; a stamp in the future (a clock set
      // back, a corrupt record) opens nothing.
      const int64_t since = eng::SaturatingSubTicks(now, lastRewardTime);
      // With unlockedMinutes at 30, a stamp 29 minutes old opens the colour and one exactly 30
      // minutes old no longer does.
      return since >= 0 && since < eng::ScaledTicks(unlockedMinutes, eng::kTicksPerMinute);
    }
  }
  // Reached only when lockType holds a value outside the listed cases; such a colour counts as
  // locked.
  return false;
}

// Only the two advert-style locks, Timed and ByAd, have something to record; for the others the
// call changes nothing. The member is updated along with the stored record, so IsAvailable answers
// correctly at once without another Init. Calling it again on a Timed colour restarts its window
// from now.
void CarTuningController::ColorState::MakeAvailable() {
  const std::string car = CurrentCarId();
  if (lockType == LockType::Timed) {
    lastRewardTime = eng::services::UtcNowTicks();
    PlayerInfo::SetLastRewardTime(car, colorNumber, lastRewardTime);
  } else if (lockType == LockType::ByAd) {
    PlayerInfo::SetRewardRecieved(car, colorNumber, true);
    isRewardRecieved = true;
  }
}

// Writes the flag, SEPARATOR and the pictures joined by '_', all in brackets. Pictures belong to
// decal slots by position, so one missing or unencodable picture fails the whole text. Reading it
// back relies on the encoded pictures containing no '|', '_', bracket or SEPARATOR.
std::optional<std::string> DecalState::serialize() const {
  std::string joined;
  for (size_t i = 0; i < textures.size(); ++i) {
    const std::string piece = textures[i] ? TextureSerializer::Texture2DToBase64(*textures[i]) : std::string();
    if (piece.empty()) return std::nullopt;
    if (i) joined += '_';
    joined += piece;
  }
  return std::string("[") + (hasDecals ? "True" : "False") + SEPARATOR + joined + "]";
}

// Brackets are dropped wherever they stand, and the flag is read in any letter case. A flag other
// than "true", or a text without a picture part, is a valid state with no textures; only a picture
// that cannot be decoded gives no state, with the reason left to the decoder's error.
std::optional<DecalState> DecalState::deserialize(std::string_view input, std::string* error) {
  DecalState state;
  std::string bare;
  bare.reserve(input.size());
  for (char c : input)
    if (c != '[' && c != ']') bare += c;
  const std::vector<std::string_view> pieces = Split(bare, SEPARATOR);
  std::string word(Trim(pieces[0]));
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which a
  // plain char can hold.
  std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  state.hasDecals = word == "true";
  if (!state.hasDecals || pieces.size() < 2) return state;
  for (std::string_view piece : Split(pieces[1], '_')) {
    std::unique_ptr<eng::Texture> texture = TextureSerializer::Base64ToTexture2D(piece, error);
    if (!texture) return std::nullopt;
    state.textures.push_back(std::shared_ptr<eng::Texture>(std::move(texture)));
  }
  return state;
}

// ---- class-level ----------------------------------------------------------------------------

std::string CarTuningController::TuningPrefsTagOf(std::string_view carId) {
  // This key is the only link between a car and its stored tuning. Another suffix or a changed car
  // id leads to a different entry, and the tuning saved before is no longer found.
  return HashedKey(std::string(carId) + "_tuningstate");
}
std::string CarTuningController::TuningPrefsTagOf(const ContentSettings::CarState& state) {
  return TuningPrefsTagOf(state.id);
}
std::string CarTuningController::TuningStateOf(std::string_view carId) {
  return eng::services::Store().GetText(TuningPrefsTagOf(carId));
}

// std::to_chars ignores the locale and writes the shortest text that reads back as the same float,
// so saving and loading does not drift. The separator is swapped afterwards: 0.35 becomes "0,35"
// for a comma culture.
std::string CarTuningController::FormatTone(float value, char decimalSeparator) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, ec == std::errc() ? end : buffer);
  if (decimalSeparator != '.') std::replace(text.begin(), text.end(), '.', decimalSeparator);
  return text;
}

std::optional<float> CarTuningController::ParseTone(std::string_view text) {
  // Either mark reads as the decimal separator, so a profile moves between devices of either
  // culture; a text with both (grouping marks) is not a tone.
  std::string s(Trim(text));
  const bool point = s.find('.') != std::string::npos, comma = s.find(',') != std::string::npos;
  if (point && comma) return std::nullopt;
  // std::from_chars knows only the point and no plus sign, so the text is brought to that form
  // first: "+0,35" is parsed as "0.35".
  std::replace(s.begin(), s.end(), ',', '.');
  if (!s.empty() && s.front() == '+') s.erase(0, 1);
  float value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // The finite check is needed because std::from_chars reads "inf" and "nan" without an error.
  if (ec != std::errc() || end != s.data() + s.size() || s.empty() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string CarTuningController::SanitizeNumber(std::string_view number) {
  std::string out(number);
  // A '|' in the plate would shift all later pieces of the stored text, so "A|B" becomes "A B".
  // The cast to unsigned char keeps the bytes of multi-byte characters, which can be negative as
  // plain char, from being taken for control characters.
  for (char& c : out)
    if (c == '|' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return out;
}

// ---- the stored state -----------------------------------------------------------------------

std::string CarTuningController::Who() const { return Owner().Name(); }

void CarTuningController::SetTuningState(const std::string& state) const {
  if (!eng::services::Store().SetText(PrefsTag(), state))
    eng::log::Error(Who() + " : the tuning state could not be stored");
}

bool CarTuningController::ApplyTuningState(const std::string& state) {
  eng::log::Info("Applying tuning state to " + Who() + ". State " + Shown(state));
  // The text has the order colour, number, wheel colour, tone, decals, for example "3|A
  // 12|0|0.35|" followed by the decal text. This must match what StateWith writes. Pieces after
  // the fifth are ignored.
  const std::vector<std::string_view> pieces = Split(state, '|');
  // Each early exit goes through here. The last values are not touched until all pieces have been
  // read, so Reset still finds the previous commit in them and can undo the pieces already put on
  // the model. Nothing is written to the store.
  const auto fail = [&] {
    eng::log::Info(Who() + " : Cannot deserrialize tuning state " + Shown(state));
    Reset();
    return false;
  };
  // The pieces go on the model one by one; what the first bad piece stops, the revert covers.
  const std::optional<int32_t> color = ParseInt(pieces[0]);
  if (!color) return fail();
  savedColor = *color;
  // An index outside the colours is ignored by SetCarColor and the load goes on with the colour
  // shown before, whereas a wheel colour that cannot be applied, below, fails the whole load.
  SetCarColor(*color);
  if (pieces.size() < 2) return fail();
  SetNumber(std::string(pieces[1]));
  const std::optional<int32_t> wheelColor = pieces.size() >= 3 ? ParseInt(pieces[2]) : std::nullopt;
  if (!wheelColor) return fail();
  savedWheelColor = *wheelColor;
  if (!SetWheelColor(*wheelColor)) return fail();
  const std::optional<float> tone = pieces.size() >= 4 ? ParseTone(pieces[3]) : std::nullopt;
  if (!tone) return fail();
  SetTone(*tone);
  if (pieces.size() < 5) return fail();

  // A broken decal piece costs only the decals: the colours, plate and tint read above stay.
  std::string error;
  std::optional<DecalState> decals = DecalState::deserialize(pieces[4], &error);
  // The comma joins the error text and decals.reset() into one statement, so both happen only
  // under this condition. More textures than slots are accepted, and the surplus is not shown.
  if (decals && decals->hasDecals && decals->textures.size() < decalTextureNames.size())
    error = "decals flagged with " + std::to_string(decals->textures.size()) + " textures for " +
            std::to_string(decalTextureNames.size()) + " slots", decals.reset();
  if (!decals) {
    eng::log::Warning(Who() + " : the stored decals are unreadable (" + error + "); the car shows none");
    decals.emplace();
  }
  decalState = std::move(*decals);
  // SetCarColor above may already have drawn the previous decals onto the slots, so they have to
  // be put on again now that decalState is replaced.
  ApplyDecalState();

  // What was read is now the last commit, so a revert before the next commit shows it (not the
  // template's defaults, which a commit would then store); the options the text does not hold
  // go back to their defaults, which the model shows from now on.
  lastColorIndex = colorIndex_;
  lastNumber = number_.value_or(std::string());
  lastWheelColor = wheelColor_;
  lastToneValue = toneValue_;
  // Wheel set, spoiler, hood and clirrens are not part of the stored text. Their last values are
  // still the defaults when this runs from OnEnable, and the last commit when it runs later.
  if (customizeWheels) SetWheelIndex(lastWheelIndex);
  if (customizeSpoiler) SetSpoiler(lastSpoilerIndex);
  if (customizeHood) SetHood(lastHoodIndex);
  if (customizeClirrens) clirrensValue_ = Clamp01(lastClirrensValue);
  return true;
}

// Writes the five pieces in the order ApplyTuningState reads them; a piece added or moved here
// must change there too. A number that was never set is written as an empty piece. The tone
// follows the device's decimal mark, which ParseTone accepts either way.
std::string CarTuningController::StateWith(std::string_view decals) const {
  return std::to_string(colorIndex_) + "|" + SanitizeNumber(number_.value_or(std::string())) + "|" +
         std::to_string(wheelColor_) + "|" + FormatTone(toneValue_, CurrentDecimalSeparator()) + "|" + std::string(decals);
}

// Gives nothing when the decals cannot be encoded and leaves the choice to its callers:
// CreateTuningState falls back to a text without decals, while Save stores nothing.
std::optional<std::string> CarTuningController::BuildTuningState() const {
  const std::optional<std::string> decals = decalState.serialize();
  if (!decals) return std::nullopt;
  std::string state = StateWith(*decals);
  eng::log::Info(Who() + " : Serialized tuning state : " + Shown(state));
  return state;
}

std::string CarTuningController::CreateTuningState() const {
  if (std::optional<std::string> state = BuildTuningState()) return *state;
  eng::log::Error(Who() + " : the decal textures could not be encoded");
  // The fallback still has all five pieces, so ApplyTuningState can read it and restores the
  // colours, plate and tint with the decals off.
  return StateWith("[False-]");
}

void CarTuningController::Save() {
  // A state whose decals cannot be encoded is not stored: the last stored one, decals and all,
  // is better than one that has lost them.
  if (std::optional<std::string> state = BuildTuningState())
    SetTuningState(*state);
  else
    eng::log::Error(Who() + " : the decal textures could not be encoded; the stored tuning is kept as it was");
}

// ---- commit and revert ----------------------------------------------------------------------

void CarTuningController::Apply() {
  // The last values are what Reset goes back to and what GetChanges compares with, so copying the
  // shown values into them is the commit. A number that was never set is committed as an empty
  // text, yet GetChanges keeps reporting NUMBER until SetNumber has run.
  lastWheelIndex = wheelIndex_;
  lastClirrensValue = clirrensValue_;
  lastToneValue = toneValue_;
  lastColorIndex = savedColor = colorIndex_;
  lastNumber = number_.value_or(std::string());
  lastWheelColor = savedWheelColor = wheelColor_;
  lastSpoilerIndex = spoilerIndex_;
  lastHoodIndex = hoodIndex_;
  ApplyDecalState();
  // Without saveInPrefs the commit lives only in this object.
  if (saveInPrefs) Save();
}

// Puts the last committed values back on the model, for the options this car allows, and stores
// nothing. Decals have no last value of their own: decalState itself is shown again. They come
// after the colour because painting can replace the textures of the decal slots.
void CarTuningController::Reset() {
  if (customizeWheels) SetWheelIndex(lastWheelIndex);
  if (customizeWheelColor) SetWheelColor(lastWheelColor);
  if (customizeTone) SetTone(lastToneValue);
  if (customizeClirrens) clirrensValue_ = Clamp01(lastClirrensValue);
  if (customizeColor) SetCarColor(lastColorIndex);
  if (customizeNumber) SetNumber(lastNumber);
  if (customizeSpoiler) SetSpoiler(lastSpoilerIndex);
  if (customizeHood) SetHood(lastHoodIndex);
  if (customizeDecals) ApplyDecalState();
}

// Lists the options whose shown value differs from the last commit. The floats can be compared
// exactly because Apply copies the shown values without any calculation.
std::vector<TuningOptions> CarTuningController::GetChanges() const {
  std::vector<TuningOptions> changes;
  if (lastWheelIndex != wheelIndex_) changes.push_back(TuningOptions::WHEEL);
  if (lastSpoilerIndex != spoilerIndex_) changes.push_back(TuningOptions::SPOILER);
  if (lastHoodIndex != hoodIndex_) changes.push_back(TuningOptions::HOOD);
  if (lastColorIndex != colorIndex_) changes.push_back(TuningOptions::PAINT);
  if (!number_ || *number_ != lastNumber) changes.push_back(TuningOptions::NUMBER);
  if (lastClirrensValue != clirrensValue_) changes.push_back(TuningOptions::CLIRRENS);
  if (lastToneValue != toneValue_) changes.push_back(TuningOptions::TONE);
  return changes;
}

// ---- putting one value on the model ---------------------------------------------------------

CarPainter* CarTuningController::OwnPainter() const { return Owner().Get<CarPainter>(); }

void CarTuningController::SetCarColor(int32_t index) {
  // An index outside the list leaves both the shown colour and colorIndex_ as they were.
  if (index < 0 || index >= static_cast<int32_t>(colors.size())) return;
  colorIndex_ = index;
  const ColorState& entry = colors[static_cast<size_t>(index)];
  // These painters get a plain colour only, the entry's tuningColor when it has a custom one. The
  // car's own painter below gets the whole entry, so a colour with a material can change the
  // body's look as well.
  for (const auto& painter : tuningPainters)
    if (CarPainter* p = painter.get()) p->SetColor(entry.customTuningColor ? entry.tuningColor : entry.color);
  if (CarPainter* own = OwnPainter()) {
    own->SetColor(entry);
    // A colour's look, and the paint coming back after one, replace the slots' values, decal
    // slots included.
    ApplyDecalState();
  } else
    eng::log::Info(Who() + " : " + Who() + " : Cannot find CarPainter!");
}

// False means that no wheel was painted, and ApplyTuningState then treats the whole state as
// unreadable. The painter receives the whole entry, so a wheel colour with a material brings that
// material's look.
bool CarTuningController::SetWheelColor(int32_t index) {
  wheelColor_ = index;
  if (index < 0 || index >= static_cast<int32_t>(wheelColors.size())) {
    eng::log::Warning(Who() + " : wheel colour " + std::to_string(index) + " is outside its " +
                      std::to_string(wheelColors.size()) + " colours");
    return false;
  }
  CarPainter* painter = wheelsPainter.get();
  if (!painter) {
    eng::log::Warning(Who() + " : no wheelsPainter for the wheel colour");
    return false;
  }
  painter->SetColor(wheelColors[static_cast<size_t>(index)]);
  return true;
}

void CarTuningController::SetTone(float value) {
  // The value is kept before the material is looked up, so a car without a tint material still
  // compares, commits and stores its tone.
  toneValue_ = Clamp01(value);
  eng::Material* tint = toner.material.get();
  if (!tint) return;
  if (toner.useClose) {
    // One copy per car, refreshed from the template: a slider drag must not pile up copies.
    if (!toneCopy_) toneCopy_ = tint->Copy();
    // Refreshing the copy on each call carries over the template's current properties, so only the
    // alpha set below differs from it.
    toneCopy_->CopyPropertiesFromMaterial(*tint);
    tint = toneCopy_.get();
  }
  eng::Color c = tint->MainColor();
  // The tone is the alpha of the tint and leaves its colour alone: a tone of 0.35 gives alpha
  // 0.35. The finished tint is then copied into each glass slot's own material.
  c.a = toneValue_;
  tint->SetMainColor(c);
  for (const auto& holder : toner.renderers)
    if (RendererHolder* h = holder.get())
      if (eng::Material* m = h->material()) m->CopyPropertiesFromMaterial(*tint);
}

// Only the clamped value is kept here; nothing on the model moves in this call.
void CarTuningController::SetWheelsClirrens(float value) { clirrensValue_ = Clamp01(value); }

void CarTuningController::SetWheelIndex(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(customWheels.size())) {
    eng::log::Warning(Who() + " : wheel set " + std::to_string(index) + " is outside its " +
                      std::to_string(customWheels.size()) + " sets");
    return;
  }
  wheelIndex_ = index;
  // The loop visits all sets, so the previous one goes off without being remembered: index 1 of
  // three gives off, on, off. An object listed in two sets ends up as the later set leaves it.
  for (size_t i = 0; i < customWheels.size(); ++i) customWheels[i].SetActive(static_cast<int32_t>(i) == index);
}

// Shared by spoilers and hoods. A refused index changes neither the model nor current, so the
// value that is later committed is one the parts were really set to.
template <class Part>
static void ShowOnly(const std::vector<Part>& parts, int32_t index, int32_t& current, const std::string& what) {
  // -1 is the "none of them" choice; anything else outside the list is a caller's mistake.
  if (index < -1 || index >= static_cast<int32_t>(parts.size())) {
    eng::log::Warning(what + " " + std::to_string(index) + " is outside its " + std::to_string(parts.size()) + " parts");
    return;
  }
  current = index;
  // With -1 no part matches, so all of them go off.
  for (size_t i = 0; i < parts.size(); ++i) parts[i].SetActive(static_cast<int32_t>(i) == index);
}

void CarTuningController::SetSpoiler(int32_t index) { ShowOnly(customSpoilers, index, spoilerIndex_, Who() + " : spoiler"); }
void CarTuningController::SetHood(int32_t index) { ShowOnly(customHoods, index, hoodIndex_, Who() + " : hood"); }

void CarTuningController::SetNumber(const std::string& number) {
  // The cleaned text is kept, not the caller's, so the plates, GetChanges and the stored state all
  // work with the same number.
  number_ = SanitizeNumber(number);
  for (CarNumber* plate : SwitchedOnBelow<CarNumber>(Owner())) plate->SetText(*number_);
}

void CarTuningController::ApplyDecalState() {
  CarPainter* painter = OwnPainter();
  if (!painter) return;
  // Decals show only when there is a texture for each slot name; this is also what keeps
  // textures[i] below within the list.
  const bool show = decalState.hasDecals && decalState.textures.size() >= decalTextureNames.size();
  for (const auto& holder : painter->renderers) {
    RendererHolder* h = holder.get();
    eng::Material* m = h ? h->material() : nullptr;
    if (!m) continue;
    for (size_t i = 0; i < decalTextureNames.size(); ++i) {
      const std::string& slot = decalTextureNames[i];
      // Originals are kept per material and slot name. A repeated call finds the existing entry,
      // so a decal put on earlier is not mistaken for the slot's original texture.
      auto original = std::find_if(originalSlots_.begin(), originalSlots_.end(),
                                   [&](const OriginalSlot& o) { return o.material.get() == m && o.slot == slot; });
      // What the slot showed the first time it was seen, before any decal or paint layer: a car
      // painted and then put back to no decals (paint mode cancelled) shows it again.
      if (original == originalSlots_.end()) {
        originalSlots_.push_back({m, slot, m->GetTexture(slot)});
        // push_back can move the vector's storage and invalidate the old iterator, so it is taken
        // again from the end.
        original = originalSlots_.end() - 1;
      }
      m->SetTexture(slot, show ? decalState.textures[i].get() : original->texture.get());
    }
  }
}

// Copies the paint layers now on the body into textures of the tuning's own. The result is
// gathered in a separate state and replaces decalState only when complete. It is neither shown nor
// stored here; a following Apply does both.
void CarTuningController::ReadDecalState() {
  CarPainter* painter = OwnPainter();
  DecalState read;
  read.hasDecals = true;
  read.textures.resize(decalTextureNames.size());
  eng::Renderer* renderer = eng::InstalledRenderer(World());
  if (painter)
    for (const auto& holder : painter->renderers) {
      RendererHolder* h = holder.get();
      eng::Material* m = h ? h->material() : nullptr;
      if (!m) continue;
      for (size_t i = 0; i < decalTextureNames.size(); ++i) {
        // The cast gives null for an empty slot and for an ordinary texture, so only a live paint
        // layer is read.
        auto* layer = dynamic_cast<eng::RenderTexture*>(m->GetTexture(decalTextureNames[i]));
        if (!layer) {
          // Parts outside the painted body (a hidden spoiler, the other hood) hold none: only when no
          // slot can be read at all is that worth a warning (below).
          eng::log::Info(Who() + " : decal slot " + decalTextureNames[i] + " holds no paint layer; skipped");
          continue;
        }
        // The copy makes the stored decal independent of the layer, which can be painted on
        // further. When several parts have a readable layer for the same slot, the last one is
        // kept.
        auto copy = std::make_shared<eng::Texture>(layer->Width(), layer->Height());
        // The GPU copy is the paint; without a GPU (headless) the layer's own pixels are.
        if (!renderer || !renderer->ReadBack(*layer, *copy)) {
          // The pixels are taken over only when both buffers have the same size; otherwise this
          // slot is left to the other parts or to the texture stored earlier.
          if (layer->Pixels().size() != copy->Pixels().size()) continue;
          copy->MutablePixels() = layer->Pixels();
        }
        copy->Apply();
        read.textures[i] = std::move(copy);
      }
    }
  // A slot nothing could be read from keeps the texture already stored for it, if any.
  for (size_t i = 0; i < read.textures.size(); ++i)
    if (!read.textures[i] && i < decalState.textures.size()) read.textures[i] = decalState.textures[i];
  // All slots or none: serialize fails on a single missing texture, so a state with gaps could not
  // be saved.
  if (std::any_of(read.textures.begin(), read.textures.end(), [](const auto& t) { return !t; })) {
    eng::log::Warning(Who() + " : not every decal slot could be read; the decals stay as they were");
    return;
  }
  decalState = std::move(read);
}

void CarTuningController::ClearDecals() {
  decalState.hasDecals = false;
  decalState.textures.clear();
  // Going through Apply commits more than the missing decals: all other values shown at this
  // moment become the last commit too, and are stored when saveInPrefs is set.
  Apply();
}

void CarTuningController::Randomize() {
  const auto pick = [this](size_t count) {
    // Both ends of the range are included, so three entries give 0 to 2. The count must not be
    // zero, since count - 1 would wrap to the largest size_t; the empty checks below ensure that.
    return static_cast<int32_t>(std::uniform_int_distribution<size_t>(0, count - 1)(random_));
  };
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  // Only options the car allows are changed, and nothing is committed: Apply keeps the result and
  // Reset undoes it. The plate goes back to its default, and a spoiler or hood is drawn from the
  // list, so "none" is not among the results.
  if (customizeWheels && !customWheels.empty()) SetWheelIndex(pick(customWheels.size()));
  if (customizeClirrens) clirrensValue_ = unit(random_);
  if (customizeTone) SetTone(unit(random_));
  if (customizeColor && !colors.empty()) SetCarColor(pick(colors.size()));
  if (customizeNumber) SetNumber(defaultNumber);
  if (customizeSpoiler && !customSpoilers.empty()) SetSpoiler(pick(customSpoilers.size()));
  if (customizeHood && !customHoods.empty()) SetHood(pick(customHoods.size()));
}

void CarTuningController::OnEnable() {
  // The defaults must be in place before Load at the end, because a state that ApplyTuningState
  // cannot read is answered with Reset, which shows these values.
  lastWheelIndex = defaultWheel;
  lastWheelColor = defaultWheelColor;
  lastClirrensValue = defaultClirrens;
  lastToneValue = defaultTone;
  lastColorIndex = defaultColor;
  lastNumber = defaultNumber;
  lastSpoilerIndex = defaultSpoiler;
  lastHoodIndex = defaultHood;
  if (customizeColor)
    for (size_t i = 0; i < colors.size(); ++i) colors[i].Init(static_cast<int32_t>(i));
  if (customizeWheelColor)
    for (size_t i = 0; i < wheelColors.size(); ++i) wheelColors[i].Init(static_cast<int32_t>(i));
  if (customizeTone) {
    // The list is rebuilt on each enable; without the clear, a second enable would enter the same
    // glass slots twice. It must be filled before Load, since SetTone only reaches the slots
    // listed here.
    toner.renderers.clear();
    for (CustomizableToneRenderer* r : SwitchedOnBelow<CustomizableToneRenderer>(Owner())) toner.renderers.emplace_back(r);
  }
  if (saveInPrefs) Load();
}

// ---- description ----------------------------------------------------------------------------

void CustomWheel::Describe(eng::TypeBuilder<CustomWheel>& t) { t.Field("wheels", &CustomWheel::wheels).Field("cost", &CustomWheel::cost); }
void CustomSpoiler::Describe(eng::TypeBuilder<CustomSpoiler>& t) {
  t.Field("spoiler", &CustomSpoiler::spoiler).Field("cost", &CustomSpoiler::cost);
}
void CustomHood::Describe(eng::TypeBuilder<CustomHood>& t) { t.Field("hood", &CustomHood::hood).Field("cost", &CustomHood::cost); }
void GlassTone::Describe(eng::TypeBuilder<GlassTone>& t) {
  t.Field("useClose", &GlassTone::useClose).Field("material", &GlassTone::material).Field("renderers", &GlassTone::renderers);
}
void ClirrensConfig::Describe(eng::TypeBuilder<ClirrensConfig>& t) { t.Field("min", &ClirrensConfig::min).Field("max", &ClirrensConfig::max); }
void OptionalObject::Describe(eng::TypeBuilder<OptionalObject>& t) {
  t.Field("id", &OptionalObject::id).Field("optionalObject", &OptionalObject::optionalObject);
  t.Field("sprite", &OptionalObject::sprite).Field("cost", &OptionalObject::cost);
}
void TireTear::Describe(eng::TypeBuilder<TireTear>& t) {
  t.Field("name", &TireTear::name).Field("cost", &TireTear::cost).Field("frictionValue", &TireTear::frictionValue);
}

void CarTuningController::ColorState::Describe(eng::TypeBuilder<ColorState>& t) {
  t.Field("material", &ColorState::material).Field("color", &ColorState::color);
  t.Field("customTuningColor", &ColorState::customTuningColor).Field("tuningColor", &ColorState::tuningColor);
  t.Field("sprite", &ColorState::sprite).Field("spriteColor", &ColorState::spriteColor);
  t.Field("lockType", &ColorState::lockType).Field("cost", &ColorState::cost).Field("lockHours", &ColorState::lockHours);
  t.Field("unlockedMinutes", &ColorState::unlockedMinutes).Field("lastRewardTime", &ColorState::lastRewardTime);
  t.Field("isRewardRecieved", &ColorState::isRewardRecieved).Field("colorNumber", &ColorState::colorNumber);
  // IsAvailable is the only method described for a colour; MakeAvailable can be called from C++
  // alone.
  t.Method("IsAvailable", &ColorState::IsAvailable);
}

void CarTuningController::Describe(eng::TypeBuilder<CarTuningController>& t) {
  using C = CarTuningController;
  t.Field("saveInPrefs", &C::saveInPrefs).Field("carStateId", &C::carStateId).Field("tuningPainters", &C::tuningPainters);
  t.Field("customizeWheels", &C::customizeWheels).Field("customWheels", &C::customWheels).Field("defaultWheel", &C::defaultWheel);
  t.Field("customizeSpoiler", &C::customizeSpoiler).Field("customSpoilers", &C::customSpoilers);
  t.Field("defaultSpoiler", &C::defaultSpoiler);
  t.Field("customizeHood", &C::customizeHood).Field("customHoods", &C::customHoods).Field("defaultHood", &C::defaultHood);
  t.Field("customizeTone", &C::customizeTone).Field("toner", &C::toner).Field("defaultTone", &C::defaultTone);
  t.Field("customizeClirrens", &C::customizeClirrens).Field("frontClirrens", &C::frontClirrens);
  t.Field("rearClirrens", &C::rearClirrens).Field("defaultClirrens", &C::defaultClirrens);
  t.Field("customizeColor", &C::customizeColor).Field("colors", &C::colors).Field("defaultColor", &C::defaultColor);
  t.Field("customizeWheelColor", &C::customizeWheelColor).Field("wheelsPainter", &C::wheelsPainter);
  t.Field("wheelColors", &C::wheelColors).Field("defaultWheelColor", &C::defaultWheelColor);
  t.Field("customizeNumber", &C::customizeNumber).Field("defaultNumber", &C::defaultNumber);
  t.Field("customizeDecals", &C::customizeDecals).Field("decalTextureNames", &C::decalTextureNames);
  // OnEnable overwrites the last values with the defaults, so what data puts into these fields
  // before enabling does not survive it.
  t.Field("lastColorIndex", &C::lastColorIndex).Field("lastNumber", &C::lastNumber);
  t.Field("lastWheelColor", &C::lastWheelColor).Field("lastToneValue", &C::lastToneValue);
  t.Field("lastClirrensValue", &C::lastClirrensValue).Field("lastWheelIndex", &C::lastWheelIndex);
  t.Field("lastSpoilerIndex", &C::lastSpoilerIndex).Field("lastHoodIndex", &C::lastHoodIndex);
  t.Field("savedColor", &C::savedColor).Field("savedWheelColor", &C::savedWheelColor);
  // The console and the garage's buttons work the car through these.
  t.Method("ColorIndex", &C::ColorIndex).Method("Number", &C::Number).Method("WheelColor", &C::WheelColor);
  t.Method("ToneValue", &C::ToneValue).Method("ClirrensValue", &C::ClirrensValue).Method("WheelIndex", &C::WheelIndex);
  t.Method("SpoilerIndex", &C::SpoilerIndex).Method("HoodIndex", &C::HoodIndex);
  t.Method("TuningState", &C::TuningState).Method("CreateTuningState", &C::CreateTuningState);
  t.Method("ApplyTuningState", &C::ApplyTuningState);
  t.Method("Apply", &C::Apply).Method("Reset", &C::Reset).Method("ResetColor", &C::ResetColor);
  t.Method("ResetWheelColor", &C::ResetWheelColor);
  // These setters change only what is shown. A caller that works by name has to finish with Apply
  // to keep the values or with Reset to drop them.
  t.Method("SetCarColor", &C::SetCarColor).Method("SetWheelColor", &C::SetWheelColor).Method("SetTone", &C::SetTone);
  t.Method("SetWheelsClirrens", &C::SetWheelsClirrens).Method("SetWheelIndex", &C::SetWheelIndex);
  t.Method("SetSpoiler", &C::SetSpoiler).Method("SetHood", &C::SetHood);
  t.Method("SetNumber", &C::SetNumber);
  t.Method("ApplyDecalState", &C::ApplyDecalState).Method("ReadDecalState", &C::ReadDecalState);
  t.Method("ClearDecals", &C::ClearDecals).Method("Randomize", &C::Randomize);
}
