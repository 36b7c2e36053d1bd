// The mixer: voices resampled, gain-ramped and summed to stereo float.
#include <algorithm>
#include <cmath>

#include "engine/audio_backend.h"

namespace eng::audio {

namespace {
// Turns voice commands from the main thread into summed stereo samples. Start, Update, Stop and
// StopAll only queue in pending_. Commit moves that queue to inbox_ under lock_, and Mix swaps it
// out, applies it to voices_ and adds each voice to the output through Render. Ids and clips of
// ended voices travel back through finishedOut_ and retiredOut_, which TakeFinished and Commit
// empty. Mix only tries the lock, so a busy main thread costs a delay of a buffer or more, not a
// wait.
constexpr double kRampSeconds = 0.004;  // gain changes spread over this long: no clicks
}

// slew_ is the largest gain change per output frame and reads sampleRate_, which therefore has to
// be declared before it. At 48000 Hz the ramp is 192 frames, so a gain moves by at most 1/192 per
// frame.
Mixer::Mixer(int sampleRate)
    : sampleRate_(std::max(1, sampleRate)), slew_(static_cast<float>(1.0 / std::max(1.0, kRampSeconds * sampleRate_))) {
  // Room for the steady state up front, so the mixing side does not allocate.
  voices_.reserve(kMaxVoices);
  work_.reserve(256);
  inbox_.reserve(256);
  finishedOut_.reserve(256);
  finishedLocal_.reserve(256);
  retiredOut_.reserve(256);
  retiredLocal_.reserve(256);
}

uint32_t Mixer::Start(std::shared_ptr<const PcmBuffer> clip, const VoiceParams& params) {
  const uint32_t id = nextId_++;
  // Zero is skipped on wrap-around because AudioSystem uses voice 0 for "not playing".
  if (nextId_ == 0) nextId_ = 1;
  pending_.push_back({Command::Kind::Start, id, std::move(clip), params});
  return id;
}

void Mixer::Update(uint32_t voice, const VoiceParams& params) { pending_.push_back({Command::Kind::Update, voice, nullptr, params}); }
void Mixer::Stop(uint32_t voice) { pending_.push_back({Command::Kind::Stop, voice, nullptr, {}}); }
void Mixer::StopAll() { pending_.push_back({Command::Kind::StopAll, 0, nullptr, {}}); }

void Mixer::Commit() {
  std::vector<std::shared_ptr<const PcmBuffer>> released;
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Appended, not swapped: Mix may have missed the lock, leaving earlier commands here that must
    // still run first.
    for (Command& c : pending_) inbox_.push_back(std::move(c));
    released.swap(retiredOut_);
    // The swap left an empty vector without room; this restores it so that Mix can push clips
    // without allocating.
    retiredOut_.reserve(released.capacity());
  }
  pending_.clear();
  // `released` drops the clips the mixing side let go, here on the main thread.
}

std::vector<uint32_t> Mixer::TakeFinished() {
  std::vector<uint32_t> taken;
  taken.reserve(256);  // becomes the mixing side's next list: it then has room without allocating
  std::lock_guard<std::mutex> hold(lock_);
  taken.swap(finishedOut_);
  return taken;
}

void Mixer::Apply(Command& c) {
  auto find = [&](uint32_t id) {
    return std::find_if(voices_.begin(), voices_.end(), [id](const Voice& v) { return v.id == id; });
  };
  switch (c.kind) {
    case Command::Kind::Start: {
      // A refused start is reported as finished, so the caller's id does not stay in use for ever.
      // The clip goes back for release on the main thread.
      if (voices_.size() >= kMaxVoices || !c.clip) {
        finishedLocal_.push_back(c.voice);
        if (c.clip) retiredLocal_.push_back(std::move(c.clip));
        return;
      }
      Voice v;
      v.id = c.voice;
      v.clip = std::move(c.clip);
      v.params = c.params;
      // A new voice starts at its level: the clip's own attack shapes the start.
      v.gainLeft = c.params.paused ? 0 : c.params.gainLeft;
      v.gainRight = c.params.paused ? 0 : c.params.gainRight;
      voices_.push_back(std::move(v));
      return;
    }
    case Command::Kind::Update:
      if (auto it = find(c.voice); it != voices_.end()) it->params = c.params;
      return;
    case Command::Kind::Stop:
      // Only marked here: Render ramps the voice down to silence and then ends it.
      if (auto it = find(c.voice); it != voices_.end()) it->stopping = true;
      return;
    case Command::Kind::StopAll:
      for (Voice& v : voices_) v.stopping = true;
      return;
  }
}

bool Mixer::Render(Voice& v, float* out, size_t frames) {
  const PcmBuffer& clip = *v.clip;
  const size_t n = clip.Frames();
  const size_t ch = static_cast<size_t>(std::clamp(clip.channels, 1, 2));
  if (n == 0 || clip.channels < 1) return false;
  const float* s = clip.samples.data();
  // Source frames per output frame: a 44100 Hz clip at pitch 1 on a 48000 Hz output steps by
  // 0.91875.
  const double step = std::clamp(static_cast<double>(v.params.pitch), 0.01, 16.0) * clip.sampleRate / sampleRate_;
  const bool fading = v.stopping || v.params.paused;
  const float targetL = fading ? 0.0f : v.params.gainLeft, targetR = fading ? 0.0f : v.params.gainRight;
  const double end = static_cast<double>(n);
  for (size_t i = 0; i < frames; ++i) {
    if (fading && v.gainLeft == 0 && v.gainRight == 0) return !v.stopping;  // silent: paused holds its place
    // Within slew_ of the target the clamp passes the exact difference, so a fade does reach the 0
    // tested above.
    v.gainLeft += std::clamp(targetL - v.gainLeft, -slew_, slew_);
    v.gainRight += std::clamp(targetR - v.gainRight, -slew_, slew_);
    const size_t i0 = static_cast<size_t>(v.position);
    const float frac = static_cast<float>(v.position - static_cast<double>(i0));
    size_t i1 = i0 + 1;
    // Past the last frame a loop blends into its first frame; a single play holds the last one.
    if (i1 >= n) i1 = v.params.loop ? 0 : i0;
    const float* a = s + i0 * ch;
    const float* b = s + i1 * ch;
    const float left = a[0] + (b[0] - a[0]) * frac;
    const float right = ch == 2 ? a[1] + (b[1] - a[1]) * frac : left;
    out[2 * i] += v.gainLeft * left;
    out[2 * i + 1] += v.gainRight * right;
    v.position += step;
    if (v.position >= end) {
      if (!v.params.loop) return false;
      // The remainder also covers a step longer than the clip: with 3 frames, position 10.5
      // becomes 1.5.
      v.position = std::fmod(v.position, end);
    }
  }
  return true;
}

void Mixer::Mix(float* out, size_t frames) {
  std::fill(out, out + frames * 2, 0.0f);
  {
    std::unique_lock<std::mutex> hold(lock_, std::try_to_lock);
    if (hold.owns_lock()) work_.swap(inbox_);  // else the main thread is handing over: next time
  }
  for (Command& c : work_) Apply(c);
  // Must be empty before the next swap, which makes this list the new inbox_.
  work_.clear();
  for (size_t i = 0; i < voices_.size();) {
    if (Render(voices_[i], out, frames)) {
      ++i;
      continue;
    }
    finishedLocal_.push_back(voices_[i].id);
    retiredLocal_.push_back(std::move(voices_[i].clip));
    // The last voice fills the gap and i stays put, so the moved voice is still rendered in this
    // buffer.
    if (i + 1 != voices_.size()) voices_[i] = std::move(voices_.back());
    voices_.pop_back();
  }
  if (finishedLocal_.empty() && retiredLocal_.empty()) return;
  std::unique_lock<std::mutex> hold(lock_, std::try_to_lock);
  if (!hold.owns_lock()) return;  // reported after a later buffer
  finishedOut_.insert(finishedOut_.end(), finishedLocal_.begin(), finishedLocal_.end());
  finishedLocal_.clear();
  for (auto& clip : retiredLocal_) retiredOut_.push_back(std::move(clip));
  retiredLocal_.clear();
}

}  // namespace eng::audio
