// The replay file format: a little-endian binary header, change-only frame records, presses and
// checkpoints; and the digest of the content a drive ran on.
#include "replay/ReplayData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <variant>

#include "engine/log.h"

namespace replay {

namespace {

// Turns a Replay into one byte string and back, and saves or loads that string as a file. Encode
// and Decode walk the same fields in the same order through Writer and Reader; nothing in the
// bytes names a field, so a change on one side needs its twin on the other. Frames are stored
// relative to the frame before. A bad read does not stop Reader: it clears ok, the loops end on
// that, and Decode judges the whole at its end. ContentHash and Mismatch then tell whether a
// replay fits the present game.
constexpr char kMagic[8] = {'Z', 'E', 'V', 'R', 'P', 'L', 'Y', '1'};
// Decode accepts only this number, so a change to the byte layout needs a new one, or older files
// would be read as the wrong fields.
constexpr uint32_t kFormat = 1;
constexpr size_t kMaxText = 4096;       // a key, a path or a scene name
constexpr size_t kMaxProfileText = 1u << 20;  // a stored value (a tuning state with decals)
constexpr uint64_t kMaxEntries = 1u << 20;    // profile keys, presses, checkpoints
// LoadFile compares the file's size with this before it allocates the buffer.
constexpr size_t kMaxFileBytes = 64u << 20;

class Writer {
public:
  void Byte(uint8_t v) { out_.push_back(static_cast<char>(v)); }
  // Seven bits to a byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC
  // 0x02. Values below 128 take one byte.
  void Var(uint64_t v) {
    while (v >= 0x80) {
      Byte(static_cast<uint8_t>(v | 0x80));
      v >>= 7;
    }
    Byte(static_cast<uint8_t>(v));
  }
  // Folds the sign into the lowest bit so small steps either way stay short: 0, -1, 1, -2 become
  // 0, 1, 2, 3. Plain two's complement would make -1 a ten-byte number.
  void Signed(int64_t v) { Var((static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63)); }
  template <class T>
  void Raw(T v) {
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    out_.append(b, sizeof(T));
  }
  // The length counts bytes and no terminator is written, so text with embedded zeros survives.
  void Text(const std::string& s) {
    Var(s.size());
    out_ += s;
  }
  std::string& Bytes() { return out_; }

private:
  std::string out_;
};

// Reads what Writer wrote. It keeps a reference to the input, which must outlive it. Once ok is
// false nothing sets it back, so callers may read several fields and check once.
class Reader {
public:
  explicit Reader(const std::string& in) : in_(in) {}
  bool ok = true;
  uint8_t Byte() {
    if (pos_ >= in_.size()) return Fail(), 0;
    return static_cast<uint8_t>(in_[pos_++]);
  }
  uint64_t Var() {
    uint64_t v = 0;
    // Ten bytes, shifts 0 to 63, are enough for 64 bits; a tenth byte that still asks for more is
    // a failure. Past the end Byte gives 0, which ends the loop with ok already false.
    for (int shift = 0; shift < 64 && ok; shift += 7) {
      const uint8_t b = Byte();
      v |= static_cast<uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) return v;
    }
    Fail();
    return 0;
  }
  int64_t Signed() {
    const uint64_t z = Var();
    // Undoes the folding of Writer::Signed: 3 gives 1 ^ -1, which is -2.
    return static_cast<int64_t>(z >> 1) ^ -static_cast<int64_t>(z & 1);
  }
  template <class T>
  T Raw() {
    T v{};
    if (in_.size() - pos_ < sizeof(T) || pos_ > in_.size()) return Fail(), v;
    std::memcpy(&v, in_.data() + pos_, sizeof(T));
    pos_ += sizeof(T);
    return v;
  }
  std::string Text(size_t cap) {
    const uint64_t n = Var();
    // The length is compared with the bytes left, not added to pos_, so a huge value cannot wrap
    // round and pass. This comes before the string is allocated.
    if (!ok || n > cap || n > in_.size() - pos_) return Fail(), std::string();
    std::string s = in_.substr(pos_, n);
    pos_ += n;
    return s;
  }
  bool AtEnd() const { return pos_ == in_.size(); }
  void Fail() { ok = false; }

private:
  const std::string& in_;
  size_t pos_ = 0;
};

// The exact bit pattern, for comparing and differencing floats without rounding. Neighbouring
// floats of one sign differ by 1 here: 1.0f is 0x3F800000 and the next above it 0x3F800001.
uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, sizeof b);
  return b;
}

enum SampleBits : uint8_t { kAnalogSet = 1, kPressed = 2, kReleased = 4, kDigital = 8, kAnalog = 16 };

// The last two flags say whether a value follows in the file; a zero value is left out and costs
// no bytes.
uint8_t FlagsOf(const eng::ActionSample& s) {
  return static_cast<uint8_t>((s.analogSet ? kAnalogSet : 0) | (s.pressed ? kPressed : 0) | (s.released ? kReleased : 0) |
                              (s.digital != 0 ? kDigital : 0) | (s.analog != 0 ? kAnalog : 0));
}

constexpr uint8_t kFlagsFollow = 0x20;  // in a change's head byte, beside the action's number

// A changed action: its number (and whether its flags changed, then the flags), the digital value
// as it is, the analog value as the step of its bits from the frame before (a moving stick takes
// small steps, so few bytes).
void WriteFrameDiff(Writer& w, const ReplayFrame& prev, const ReplayFrame& f) {
  // Widened to 64 bits first, since the difference of two 32-bit patterns can need 33 bits with
  // its sign.
  w.Signed(static_cast<int64_t>(Bits(f.seconds)) - static_cast<int64_t>(Bits(prev.seconds)));
  uint8_t changed = 0;
  for (size_t i = 0; i < f.actions.size(); ++i) changed += f.actions[i] == prev.actions[i] ? 0 : 1;
  w.Byte(changed);
  for (size_t i = 0; i < f.actions.size(); ++i) {
    const eng::ActionSample& s = f.actions[i];
    const eng::ActionSample& before = prev.actions[i];
    if (s == before) continue;
    const uint8_t flags = FlagsOf(s);
    const bool flagsChanged = flags != FlagsOf(before);
    // The action's number must stay below 32 to fit under kFlagsFollow. Action 3 with new flags is
    // written as 0x23, with the old flags as 0x03.
    w.Byte(static_cast<uint8_t>(i | (flagsChanged ? kFlagsFollow : 0)));
    if (flagsChanged) w.Byte(flags);
    if (flags & kDigital) w.Raw(s.digital);
    if (flags & kAnalog) w.Signed(static_cast<int64_t>(Bits(s.analog)) - static_cast<int64_t>(Bits(before.analog)));
  }
}

// Mirrors WriteFrameDiff, starting from a copy of prev so that unlisted actions carry over.
// Returns false for anything out of range, and Decode turns that into a failed read.
bool ReadFrameDiff(Reader& r, const ReplayFrame& prev, ReplayFrame& f) {
  f = prev;
  const int64_t bits = static_cast<int64_t>(Bits(prev.seconds)) + r.Signed();
  if (bits < 0 || bits > 0xffffffffll) return false;
  const uint32_t b = static_cast<uint32_t>(bits);
  std::memcpy(&f.seconds, &b, sizeof b);
  // Written as a negated test so that NaN is refused along with negative lengths and those above
  // ten seconds.
  if (!(f.seconds >= 0 && f.seconds <= 10)) return false;
  const uint8_t changed = r.Byte();
  for (uint8_t c = 0; c < changed && r.ok; ++c) {
    const uint8_t head = r.Byte();
    const uint8_t i = head & 0x1f;
    if (i >= f.actions.size() || (head & ~(0x1f | kFlagsFollow))) return false;
    const eng::ActionSample& before = prev.actions[i];
    // Without the flag bit, the previous frame's flags still hold and also tell which values
    // follow.
    const uint8_t flags = (head & kFlagsFollow) ? r.Byte() : FlagsOf(before);
    eng::ActionSample s;
    s.analogSet = flags & kAnalogSet;
    s.pressed = flags & kPressed;
    s.released = flags & kReleased;
    if (flags & kDigital) s.digital = r.Raw<float>();
    if (flags & kAnalog) {
      const int64_t analogBits = static_cast<int64_t>(Bits(before.analog)) + r.Signed();
      if (analogBits < 0 || analogBits > 0xffffffffll) return false;
      const uint32_t stored = static_cast<uint32_t>(analogBits);
      std::memcpy(&s.analog, &stored, sizeof stored);
    }
    // An infinite or NaN value can be spelled by the stored bits, so it is refused before it
    // reaches the controls.
    if (!std::isfinite(s.digital) || !std::isfinite(s.analog)) return false;
    f.actions[i] = s;
  }
  return r.ok;
}

// ReadTime takes these back in the same order and with the same widths. Raw writes the member's
// own type, so changing a type in FrameTime changes the file.
void WriteTime(Writer& w, const eng::TimeState& s) {
  const eng::FrameTime& t = s.time;
  w.Raw(t.deltaTime);
  w.Raw(t.unscaledDeltaTime);
  w.Raw(t.timeScale);
  w.Raw(t.fixedDeltaTime);
  w.Raw(t.maximumDeltaTime);
  w.Raw(t.time);
  w.Raw(t.unscaledTime);
  w.Raw(t.fixedTime);
  w.Raw(t.sceneLoadTime);
  w.Raw(t.frameCount);
  w.Raw(t.fixedStepCount);
  w.Raw(s.fixedAccumulator);
}

eng::TimeState ReadTime(Reader& r) {
  eng::TimeState s;
  eng::FrameTime& t = s.time;
  t.deltaTime = r.Raw<float>();
  t.unscaledDeltaTime = r.Raw<float>();
  t.timeScale = r.Raw<float>();
  t.fixedDeltaTime = r.Raw<float>();
  t.maximumDeltaTime = r.Raw<float>();
  t.time = r.Raw<double>();
  t.unscaledTime = r.Raw<double>();
  t.fixedTime = r.Raw<double>();
  t.sceneLoadTime = r.Raw<double>();
  t.frameCount = r.Raw<int64_t>();
  t.fixedStepCount = r.Raw<int64_t>();
  s.fixedAccumulator = r.Raw<double>();
  // The negated comparisons also catch NaN, which would pass a plain "less than" check.
  if (!(t.fixedDeltaTime > 0.0001f) || !(t.maximumDeltaTime > 0) || !std::isfinite(t.time)) r.Fail();
  return s;
}

}  // namespace

std::string Encode(const Replay& rep) {
  Writer w;
  w.Bytes().append(kMagic, sizeof kMagic);
  w.Raw(kFormat);
  w.Raw(rep.simulationVersion);
  w.Raw(rep.contentHash);
  w.Text(rep.scene);
  w.Raw(rep.seed);
  w.Raw(rep.streams);
  w.Raw(rep.startTicks);
  WriteTime(w, rep.time);
  w.Var(rep.profile.size());
  for (const auto& [key, value] : rep.profile) {
    w.Text(key);
    // The variant's index is the kind byte: Decode reads 1 as an integer, 2 as a float and 3 as
    // text. The order of StoredValue's alternatives is therefore part of the format.
    w.Byte(static_cast<uint8_t>(value.index()));
    if (const int32_t* i = std::get_if<int32_t>(&value)) w.Raw(*i);
    if (const float* f = std::get_if<float>(&value)) w.Raw(*f);
    if (const std::string* s = std::get_if<std::string>(&value)) w.Text(*s);
  }
  w.Raw(rep.gameType);
  w.Raw(rep.spawnPoint);
  const DrivingOptions& d = rep.driving;
  // One bit per option, matched by the masks in Decode. With autoReverse and handbrake alone the
  // value is 257, stored as 0x81 0x02.
  w.Var((d.autoReverse ? 1u : 0u) | (d.tilt ? 2u : 0u) | (d.wheel ? 4u : 0u) | (d.screenHidden ? 8u : 0u) | (d.gas ? 16u : 0u) |
        (d.brake ? 32u : 0u) | (d.left ? 64u : 0u) | (d.right ? 128u : 0u) | (d.handbrake ? 256u : 0u));
  w.Raw(d.controllerType);
  w.Raw(d.behaviorType);
  w.Raw(d.wheelValue);

  // Frames: a count of frames equal to the one before, then the next frame's changes, and so on.
  w.Var(rep.frames.size());
  ReplayFrame prev;
  size_t i = 0;
  // Frames A, A, A, B become: 0 repeats, the changes to A, 2 repeats, the changes to B. The first
  // frame is compared with a default one, as Decode does. When the drive ends in repeats, the last
  // count stands with no changes after it.
  while (i < rep.frames.size()) {
    size_t same = 0;
    while (i + same < rep.frames.size() && Bits(rep.frames[i + same].seconds) == Bits(prev.seconds) &&
           rep.frames[i + same].actions == prev.actions)
      ++same;
    w.Var(same);
    i += same;
    if (i == rep.frames.size()) break;
    WriteFrameDiff(w, prev, rep.frames[i]);
    prev = rep.frames[i++];
  }

  w.Var(rep.presses.size());
  uint32_t last = 0;
  for (const UiPress& p : rep.presses) {
    // Stores the gap from the press before: frames 5, 5, 12 become 5, 0, 7. The min keeps the
    // unsigned subtraction from wrapping if a frame number were lower than the last.
    w.Var(p.frame - std::min(p.frame, last));
    last = p.frame;
    w.Text(p.path);
    w.Byte(static_cast<uint8_t>((p.toggle ? 1 : 0) | (p.value ? 2 : 0)));
  }
  w.Var(rep.checkpoints.size());
  last = 0;
  for (const Checkpoint& c : rep.checkpoints) {
    w.Var(c.frame - std::min(c.frame, last));
    last = c.frame;
    w.Raw(c.hash);
  }
  return std::move(w.Bytes());
}

std::optional<Replay> Decode(const std::string& bytes, std::string& error) {
  if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
    error = "not a replay file";
    return std::nullopt;
  }
  Reader r(bytes);
  for (size_t i = 0; i < sizeof kMagic; ++i) r.Byte();
  // Checked before any other field, because the rest of the layout is known only for this format.
  if (const uint32_t format = r.Raw<uint32_t>(); format != kFormat) {
    error = "a replay of format " + std::to_string(format) + "; this game reads format " + std::to_string(kFormat);
    return std::nullopt;
  }
  Replay rep;
  rep.simulationVersion = r.Raw<uint32_t>();
  rep.contentHash = r.Raw<uint64_t>();
  rep.scene = r.Text(kMaxText);
  rep.seed = r.Raw<uint64_t>();
  rep.streams = r.Raw<uint64_t>();
  rep.startTicks = r.Raw<int64_t>();
  rep.time = ReadTime(r);
  const uint64_t keys = r.Var();
  // Failures from here on are mostly collected in r.ok: the loops stop on it, and the test at the
  // end discards the half-filled replay.
  if (keys > kMaxEntries) r.Fail();
  for (uint64_t k = 0; k < keys && r.ok; ++k) {
    std::string key = r.Text(kMaxText);
    eng::StoredValue value;
    switch (r.Byte()) {
      case 1: value = r.Raw<int32_t>(); break;
      case 2: value = r.Raw<float>(); break;
      case 3: value = r.Text(kMaxProfileText); break;
      default: r.Fail();
    }
    rep.profile.emplace_back(std::move(key), std::move(value));
  }
  rep.gameType = r.Raw<int32_t>();
  rep.spawnPoint = r.Raw<int32_t>();
  DrivingOptions& d = rep.driving;
  const uint64_t flags = r.Var();
  d.autoReverse = flags & 1;
  d.tilt = flags & 2;
  d.wheel = flags & 4;
  d.screenHidden = flags & 8;
  d.gas = flags & 16;
  d.brake = flags & 32;
  d.left = flags & 64;
  d.right = flags & 128;
  d.handbrake = flags & 256;
  d.controllerType = r.Raw<int32_t>();
  d.behaviorType = r.Raw<int32_t>();
  d.wheelValue = r.Raw<float>();
  // PutOptions casts these two numbers straight to enums, so they are bounded here.
  if (d.controllerType < 0 || d.controllerType > 2 || d.behaviorType < 0 || d.behaviorType > 5 || !std::isfinite(d.wheelValue))
    r.Fail();

  const uint64_t frames = r.Var();
  if (frames > kMaxFrames) {
    error = "a replay of " + std::to_string(frames) + " frames, more than the " + std::to_string(kMaxFrames) + " kept";
    return std::nullopt;
  }
  ReplayFrame prev;
  while (r.ok && rep.frames.size() < frames) {
    const uint64_t same = r.Var();
    // A run may not exceed the frames still expected, so a damaged count cannot make the insert
    // below allocate without limit.
    if (same > frames - rep.frames.size()) {
      r.Fail();
      break;
    }
    rep.frames.insert(rep.frames.end(), static_cast<size_t>(same), prev);
    if (rep.frames.size() == frames) break;
    ReplayFrame f;
    if (!ReadFrameDiff(r, prev, f)) r.Fail();
    rep.frames.push_back(f);
    prev = f;
  }

  const uint64_t presses = r.Var();
  if (presses > kMaxEntries) r.Fail();
  uint64_t at = 0;
  for (uint64_t p = 0; p < presses && r.ok; ++p) {
    at += r.Var();
    UiPress press;
    // Gaps are summed back to frame numbers in 64 bits and held at kMaxFrames, so the narrowing
    // cast keeps the value.
    press.frame = static_cast<uint32_t>(std::min<uint64_t>(at, kMaxFrames));
    press.path = r.Text(kMaxText);
    const uint8_t bits = r.Byte();
    press.toggle = bits & 1;
    press.value = bits & 2;
    rep.presses.push_back(std::move(press));
  }
  const uint64_t checkpoints = r.Var();
  if (checkpoints > kMaxEntries) r.Fail();
  at = 0;
  for (uint64_t c = 0; c < checkpoints && r.ok; ++c) {
    at += r.Var();
    rep.checkpoints.push_back({static_cast<uint32_t>(std::min<uint64_t>(at, kMaxFrames)), r.Raw<uint64_t>()});
  }
  // Bytes left over after the last checkpoint count as damage too, not only missing ones.
  if (!r.ok || !r.AtEnd()) {
    error = "the replay file is damaged or cut short";
    return std::nullopt;
  }
  return rep;
}

uint64_t ContentHash(const std::string& contentDir) {
  static std::map<std::string, uint64_t> known;  // content does not change while the game runs
  if (auto it = known.find(contentDir); it != known.end()) return it->second;
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  for (const char* sub : {"scenes", "resources"}) {
    std::error_code ec;
    const fs::path root = fs::path(contentDir) / sub;
    // With an error code a missing folder ends the loop instead of throwing. Names are taken
    // relative to the content folder with forward slashes, so its place on disk does not change
    // the digest.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file(ec)) files.push_back(fs::relative(it->path(), contentDir, ec).generic_string());
  }
  // Directory order is unspecified and the digest depends on byte order, so the names are sorted
  // first.
  std::sort(files.begin(), files.end());
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 1099511628211ull;
  };
  std::vector<char> buffer(1 << 16);
  for (const std::string& f : files) {
    // The extra byte is the name's terminating zero; it keeps name and contents apart, so "ab"
    // holding "c" differs from "a" holding "bc".
    mix(f.data(), f.size() + 1);
    std::ifstream in(fs::path(contentDir) / f, std::ios::binary);
    // The last, partly filled read reports failure but still delivers bytes, hence the test of
    // gcount.
    while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0)
      mix(buffer.data(), static_cast<size_t>(in.gcount()));
  }
  known[contentDir] = h;
  return h;
}

std::string Mismatch(const Replay& r, uint64_t contentHash) {
  if (r.simulationVersion != kSimulationVersion || r.contentHash != contentHash) return kChangedGameMessage;
  return {};
}

// Whole seconds, rounded down: 125.9 shows as 2:05, and a negative time as 0:00.
std::string PartedMessage(double seconds) {
  const int s = static_cast<int>(std::floor(std::max(0.0, seconds)));
  char text[160];
  std::snprintf(text, sizeof text, "This replay no longer matches the game from %d:%02d on; it was stopped there.", s / 60, s % 60);
  return text;
}

bool SaveFile(const std::string& path, const Replay& r, std::string& error) {
  // Written whole under a temporary name, then renamed, so a failed save leaves no half file.
  const std::string bytes = Encode(r);
  const std::string temp = path + ".part";
  {
    // The inner block closes the stream before the file is renamed.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.good()) {
      error = "could not write " + path;
      std::remove(temp.c_str());
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    error = "could not write " + path + " (" + ec.message() + ")";
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

std::optional<Replay> LoadFile(const std::string& path, std::string& error) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) {
    error = "cannot open " + path;
    return std::nullopt;
  }
  if (size > kMaxFileBytes) {
    error = path + " is too large for a replay";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::string bytes(static_cast<size_t>(size), '\0');
  // A short read, for instance of a file that shrank after its size was taken, fails here and
  // never reaches Decode.
  if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  std::optional<Replay> r = Decode(bytes, error);
  if (!r) error = path + ": " + error;
  return r;
}

}  // namespace replay
