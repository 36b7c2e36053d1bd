// The sound recipes and the few signal-processing pieces they share.
//
// One-shots are rendered as they sound and then given short fades so they start and end at
// silence. Loops are built to be exactly periodic rather than cross-faded afterwards: tones use
// whole numbers of cycles per loop, noise is a buffer of the loop's length read around, events
// (engine firings, crackles, notes) are written around the end into the start, and filters run
// twice round the loop so their state at the end is the state the start was filtered with.
#include "engine/sound_synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>

namespace eng::synth {
namespace {

constexpr double kTau = 6.283185307179586;

/// splitmix64: small, fast and the same on every platform.
class Rng {
public:
  explicit Rng(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  uint64_t Next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }  // [0, 1)
  float Bipolar() { return static_cast<float>(Uniform() * 2.0 - 1.0); }                     // [-1, 1)
  double Range(double lo, double hi) { return lo + (hi - lo) * Uniform(); }

private:
  uint64_t s_;
};

/// A second-order filter (the usual audio cookbook shapes), transposed direct form II.
class Biquad {
public:
  static Biquad LowPass(double hz, double q, double sr) { Biquad b; b.SetLowPass(hz, q, sr); return b; }
  static Biquad HighPass(double hz, double q, double sr) { Biquad b; b.SetHighPass(hz, q, sr); return b; }
  static Biquad BandPass(double hz, double q, double sr) { Biquad b; b.SetBandPass(hz, q, sr); return b; }

  void SetLowPass(double hz, double q, double sr) {
    const auto [w, alpha, cw] = Prewarp(hz, q, sr);
    (void)w;
    Set((1 - cw) / 2, 1 - cw, (1 - cw) / 2, 1 + alpha, -2 * cw, 1 - alpha);
  }
  void SetHighPass(double hz, double q, double sr) {
    const auto [w, alpha, cw] = Prewarp(hz, q, sr);
    (void)w;
    Set((1 + cw) / 2, -(1 + cw), (1 + cw) / 2, 1 + alpha, -2 * cw, 1 - alpha);
  }
  /// Gain 1 at the centre frequency.
  void SetBandPass(double hz, double q, double sr) {
    const auto [w, alpha, cw] = Prewarp(hz, q, sr);
    (void)w;
    Set(alpha, 0, -alpha, 1 + alpha, -2 * cw, 1 - alpha);
  }
  float operator()(float x) {
    const double y = b0_ * x + z1_;
    z1_ = b1_ * x - a1_ * y + z2_;
    z2_ = b2_ * x - a2_ * y;
    return static_cast<float>(y);
  }

private:
  struct Warp {
    double w, alpha, cw;
  };
  static Warp Prewarp(double hz, double q, double sr) {
    const double w = kTau * std::clamp(hz, 10.0, sr * 0.45) / sr;
    return {w, std::sin(w) / (2 * std::max(q, 0.05)), std::cos(w)};
  }
  void Set(double b0, double b1, double b2, double a0, double a1, double a2) {
    b0_ = b0 / a0;
    b1_ = b1 / a0;
    b2_ = b2 / a0;
    a1_ = a1 / a0;
    a2_ = a2 / a0;
  }
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0, z1_ = 0, z2_ = 0;
};

/// Runs a stateful filter round a loop twice and keeps the second pass, so the result is periodic.
template <class F>
void FilterLoop(std::vector<float>& x, F&& filter) {
  for (float v : x) (void)filter(v);
  for (float& v : x) v = filter(v);
}

/// Adds `event` into `loop` starting at `start`, wrapping past the end into the start.
void AddAround(std::vector<float>& loop, size_t start, const std::vector<float>& event, float gain) {
  const size_t n = loop.size();
  for (size_t k = 0; k < event.size(); ++k) loop[(start + k) % n] += gain * event[k];
}

double SmoothStep(double x) {
  x = std::clamp(x, 0.0, 1.0);
  return x * x * (3 - 2 * x);
}

/// Band-limited sawtooth from a phase in [0, 1) and the phase step per sample.
double PolyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1;
  }
  if (t > 1 - dt) {
    t = (t - 1) / dt;
    return t * t + t + t + 1;
  }
  return 0;
}
double Saw(double phase, double dt) { return 2 * phase - 1 - PolyBlep(phase, dt); }
double Square(double phase, double dt) {
  double p2 = phase + 0.5;
  p2 -= std::floor(p2);
  return (phase < 0.5 ? 1 : -1) + PolyBlep(phase, dt) - PolyBlep(p2, dt);
}

double Wrap01(double x) { return x - std::floor(x); }

/// One cycle count per loop: a frequency moved to the nearest whole number of cycles in `seconds`.
double WholeCycles(double hz, double seconds) { return std::max(1.0, std::round(hz * seconds)) / seconds; }

float Get(const Params& p, std::string_view name) {
  auto it = p.find(name);
  return it == p.end() ? 0.0f : it->second;
}
int SampleRate(const Params& p) { return std::clamp(static_cast<int>(std::lround(Get(p, "sampleRate"))), 8000, 192000); }
uint64_t Seed(const Params& p, uint64_t salt) { return static_cast<uint64_t>(std::llround(std::fabs(Get(p, "seed")))) * 1000003ull + salt; }
size_t FramesFor(double seconds, int sr) { return static_cast<size_t>(std::max(1.0, std::round(seconds * sr))); }

// ---- finishing ------------------------------------------------------------------------------------

void Normalise(std::vector<float>& x, float peak) {
  float m = 0;
  for (float v : x) m = std::max(m, std::fabs(v));
  if (m <= 0) return;
  const float g = std::clamp(peak, 0.0f, 0.99f) / m;
  for (float& v : x) v *= g;
}

/// Removes the average per channel; exact for loops, where a filter would break the period.
void RemoveMean(std::vector<float>& x, int channels) {
  for (int c = 0; c < channels; ++c) {
    double sum = 0;
    size_t count = 0;
    for (size_t i = static_cast<size_t>(c); i < x.size(); i += static_cast<size_t>(channels)) {
      sum += x[i];
      ++count;
    }
    if (count == 0) continue;
    const float mean = static_cast<float>(sum / static_cast<double>(count));
    for (size_t i = static_cast<size_t>(c); i < x.size(); i += static_cast<size_t>(channels)) x[i] -= mean;
  }
}

/// A gentle 20 Hz high-pass for one-shots: no offset, and it starts from rest.
void BlockDc(std::vector<float>& x, int sr) {
  const double r = std::exp(-kTau * 20.0 / sr);
  double px = 0, py = 0;
  for (float& v : x) {
    const double y = v - px + r * py;
    px = v;
    py = y;
    v = static_cast<float>(y);
  }
}

/// Raised-cosine fades so a one-shot starts and ends at silence.
void FadeEdges(std::vector<float>& x, int sr, double inSeconds, double outSeconds) {
  const size_t n = x.size();
  const size_t in = std::min(n / 2, FramesFor(inSeconds, sr));
  const size_t out = std::min(n / 2, FramesFor(outSeconds, sr));
  for (size_t i = 0; i < in; ++i) x[i] *= static_cast<float>(0.5 - 0.5 * std::cos(kTau * 0.5 * static_cast<double>(i) / static_cast<double>(in)));
  for (size_t i = 0; i < out; ++i) {
    const double w = 0.5 - 0.5 * std::cos(kTau * 0.5 * static_cast<double>(i) / static_cast<double>(out));
    x[n - 1 - i] *= static_cast<float>(w);
  }
}

PcmBuffer Mono(std::vector<float> x, int sr) {
  PcmBuffer b;
  b.sampleRate = sr;
  b.channels = 1;
  b.samples = std::move(x);
  return b;
}

PcmBuffer FinishOneShot(std::vector<float> x, int sr, const Params& p, double fadeOut) {
  BlockDc(x, sr);
  FadeEdges(x, sr, 0.002, fadeOut);
  Normalise(x, Get(p, "peak"));
  return Mono(std::move(x), sr);
}

PcmBuffer FinishLoop(std::vector<float> x, int sr, const Params& p) {
  RemoveMean(x, 1);
  Normalise(x, Get(p, "peak"));
  return Mono(std::move(x), sr);
}

// ---- recipes -----------------------------------------------------------------------------------------

/// A car horn: two reedy tones a major third apart, slightly flat as the diaphragm starts.
PcmBuffer Horn(const Params& p) {
  const int sr = SampleRate(p);
  const double f1 = Get(p, "frequency"), f2 = f1 * Get(p, "interval");
  const double hold = std::max(0.05f, Get(p, "seconds")), release = 0.07;
  const size_t n = FramesFor(hold + release, sr);
  std::vector<float> x(n);
  Biquad tone = Biquad::LowPass(Get(p, "brightness"), 0.9, sr);
  Biquad body = Biquad::BandPass(1900, 2.5, sr);
  double p1 = 0, p2 = 0.37;
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / sr;
    const double bend = 1 - 0.035 * std::exp(-t / 0.03);
    const double d1 = f1 * bend / sr, d2 = f2 * bend / sr;
    p1 = Wrap01(p1 + d1);
    p2 = Wrap01(p2 + d2);
    const double raw = Saw(p1, d1) + 0.85 * Saw(p2, d2) + 0.25 * Square(p1, d1);
    const double env = SmoothStep(t / 0.015) * (t < hold ? 1.0 : 1.0 - SmoothStep((t - hold) / release));
    const float shaped = tone(static_cast<float>(raw));
    const float v = shaped + 0.6f * body(shaped);
    x[i] = static_cast<float>(env * std::tanh(1.4 * v));
  }
  return FinishOneShot(std::move(x), sr, p, 0.005);
}

/// A two-tone siren: high and low tones in turn with a short glide between them. The glide may
/// be as long as a tone for a continuous wail.
PcmBuffer Siren(const Params& p) {
  const int sr = SampleRate(p);
  const double high = Get(p, "high"), low = Get(p, "low");
  const double tone = std::max(0.05f, Get(p, "toneSeconds"));
  const double glide = std::clamp(static_cast<double>(Get(p, "glide")), 0.001, tone);
  const double period = 2 * tone;
  const int cycles = std::max(1, static_cast<int>(std::lround(Get(p, "cycles"))));
  const size_t n = FramesFor(period * cycles, sr);
  // Frequency over the loop; then scaled a hair so the phase comes round to a whole cycle.
  std::vector<double> freq(n);
  double total = 0;
  for (size_t i = 0; i < n; ++i) {
    const double tp = std::fmod(static_cast<double>(i) / sr, period);
    double u;  // weight of the high tone
    if (tp < glide) u = SmoothStep(tp / glide);
    else if (tp < tone) u = 1;
    else if (tp < tone + glide) u = 1 - SmoothStep((tp - tone) / glide);
    else u = 0;
    freq[i] = low + (high - low) * u;
    total += freq[i] / sr;
  }
  const double k = std::max(1.0, std::round(total)) / total;
  static constexpr double kHarm[][2] = {{1, 1.0}, {2, 0.22}, {3, 0.42}, {4, 0.08}, {5, 0.22}, {7, 0.1}};
  std::vector<float> x(n);
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    double v = 0;
    for (const auto& h : kHarm) v += h[1] * std::sin(kTau * h[0] * phase);
    x[i] = static_cast<float>(v);
    phase = Wrap01(phase + k * freq[i] / sr);
  }
  Biquad horn = Biquad::BandPass(1500, 0.8, sr);
  FilterLoop(x, [&](float v) { return 0.55f * v + horn(v); });
  return FinishLoop(std::move(x), sr, p);
}

/// A coin: a short note and a ringing one a fourth above, bright but soft-edged.
PcmBuffer Coin(const Params& p) {
  const int sr = SampleRate(p);
  const double f1 = Get(p, "frequency"), f2 = f1 * Get(p, "interval");
  const double first = std::max(0.02f, Get(p, "firstSeconds")), total = std::max(first + 0.05, static_cast<double>(Get(p, "seconds")));
  const size_t n = FramesFor(total, sr);
  std::vector<float> x(n);
  auto voice = [](double f, double t) {
    const double w = kTau * f * t;
    return 0.62 * std::sin(w) + 0.24 * std::sin(2 * w) + 0.1 * std::sin(3 * w) + 0.05 * std::sin(4 * w);
  };
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / sr;
    const double e1 = SmoothStep(t / 0.002) * (1 - SmoothStep((t - first) / 0.004));
    double v = e1 * voice(f1, t);
    if (t >= first) {
      const double u = t - first;
      const double e2 = SmoothStep(u / 0.002) * std::exp(-u / (0.35 * (total - first)));
      v += e2 * (voice(f2, u) + 0.12 * std::exp(-u / 0.05) * std::sin(kTau * 4.1 * f2 * u));
    }
    x[i] = static_cast<float>(v);
  }
  return FinishOneShot(std::move(x), sr, p, 0.03);
}

/// The engine at a steady speed: one damped, slightly uneven pulse per cylinder firing. The car
/// raises its pitch with speed (EnginePitch).
PcmBuffer Engine(const Params& p) {
  const int sr = SampleRate(p);
  const double seconds = std::max(0.25f, Get(p, "seconds"));
  const size_t n = FramesFor(seconds, sr);
  const int cylinders = std::clamp(static_cast<int>(std::lround(Get(p, "cylinders"))), 1, 16);
  const double firing = Get(p, "rpm") / 60.0 * cylinders / 2.0;  // four-stroke
  const int firings = std::max(1, static_cast<int>(std::lround(firing * seconds)));
  const double rough = std::clamp(Get(p, "roughness"), 0.0f, 1.0f);
  Rng rng(Seed(p, 11));
  std::vector<double> bias(static_cast<size_t>(cylinders));
  for (double& b : bias) b = 0.18 * rng.Bipolar();  // each cylinder a little different: the lope
  // The pulse of one firing: exhaust thump, a higher ring and a touch of combustion noise.
  const size_t len = std::min(n, FramesFor(0.045, sr));
  std::vector<float> loop(n), pulse(len);
  for (int f = 0; f < firings; ++f) {
    const double amp = 1 + bias[static_cast<size_t>(f % cylinders)] + rough * 0.3 * rng.Bipolar();
    const double ring = 1 + 0.04 * rng.Bipolar();
    for (size_t k = 0; k < len; ++k) {
      const double t = static_cast<double>(k) / sr;
      const double noise = (1 - std::exp(-t / 0.0004)) * std::exp(-t / 0.003) * rng.Bipolar();
      // The thump carries the weight; the rings above it are what a phone's speaker can play.
      pulse[k] = static_cast<float>(amp * (std::exp(-t / 0.011) * std::sin(kTau * 95 * t) +
                                           0.85 * std::exp(-t / 0.006) * std::sin(kTau * 310 * ring * t) +
                                           0.4 * std::exp(-t / 0.003) * std::sin(kTau * 730 * ring * t) +
                                           0.6 * rough * noise));
    }
    const size_t start = static_cast<size_t>(std::llround(static_cast<double>(f) * static_cast<double>(n) / firings)) % n;
    AddAround(loop, start, pulse, 1.0f);
  }
  Biquad soft = Biquad::LowPass(3000, 0.7, sr);
  FilterLoop(loop, soft);
  return FinishLoop(std::move(loop), sr, p);
}

/// Tyre squeal: a wavering, slightly buzzy tone in hissing rubber noise.
PcmBuffer TyreSqueal(const Params& p) {
  const int sr = SampleRate(p);
  const size_t n = FramesFor(std::max(0.25f, Get(p, "seconds")), sr);
  const double seconds = static_cast<double>(n) / sr;  // exactly the loop, so whole cycles meet
  const double f = WholeCycles(Get(p, "frequency"), seconds);
  const double depth = Get(p, "wobble") * f;
  const double r1 = WholeCycles(5.3, seconds), r2 = WholeCycles(12.7, seconds);
  const double a1 = WholeCycles(3.1, seconds), a2 = WholeCycles(8.9, seconds);
  Rng rng(Seed(p, 23));
  std::vector<float> noise(n), x(n);
  for (float& v : noise) v = rng.Bipolar();
  Biquad hiss = Biquad::BandPass(f * 1.1, 3.0, sr);
  FilterLoop(noise, hiss);
  const double noiseAmount = Get(p, "noise");
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / sr;
    // Closed-form phase of a tone wobbling by two whole-cycle modulators: periodic by construction.
    const double phase = f * t + 0.6 * depth / (kTau * r1) * std::sin(kTau * r1 * t) +
                         0.4 * depth / (kTau * r2) * std::sin(kTau * r2 * t + 1.3);
    const double tone = std::sin(kTau * phase) + 0.28 * std::sin(2 * kTau * phase) + 0.09 * std::sin(3 * kTau * phase);
    const double am = 0.78 + 0.14 * std::sin(kTau * a1 * t) + 0.08 * std::sin(kTau * a2 * t + 0.7);
    x[i] = static_cast<float>(am * (0.7 * tone + noiseAmount * 2.5 * noise[i]));
  }
  return FinishLoop(std::move(x), sr, p);
}

/// A crash: the thump of the hit, a burst of crumpling noise, ringing metal and falling debris.
PcmBuffer Crash(const Params& p) {
  const int sr = SampleRate(p);
  const double seconds = std::max(0.3f, Get(p, "seconds"));
  const double size = std::clamp(Get(p, "size"), 0.3f, 3.0f);
  const size_t n = FramesFor(seconds, sr);
  Rng rng(Seed(p, 37));
  std::vector<float> x(n);
  Biquad crumple = Biquad::LowPass(6000, 0.7, sr);
  static constexpr double kMetal[][3] = {{380, 0.5, 0.3}, {933, 0.35, 0.26}, {1470, 0.26, 0.2}, {2210, 0.2, 0.15}, {3170, 0.12, 0.12}};
  double thumpPhase = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / sr;
    if (i % 32 == 0) crumple.SetLowPass(300 + 6500 * std::exp(-t / 0.22), 0.8, sr);
    const double attack = SmoothStep(t / 0.0015);
    thumpPhase += (50 + 100 * std::exp(-t / 0.035)) / size / sr;
    double v = 1.1 * std::exp(-t / 0.16) * std::sin(kTau * thumpPhase);
    v += 0.9 * std::exp(-t / (0.3 * size)) * crumple(rng.Bipolar());
    const double second = t - 0.11;  // the body settling a moment later
    if (second > 0) v += 0.35 * SmoothStep(second / 0.002) * std::exp(-second / 0.12) * rng.Bipolar();
    for (const auto& m : kMetal) v += m[2] * std::exp(-t / m[1]) * std::sin(kTau * m[0] / size * t * (1 + 0.002 * std::sin(kTau * 3 * t)));
    x[i] = static_cast<float>(attack * v);
  }
  // Debris: short glassy and metallic tinkles scattered after the hit.
  const int bits = 26;
  for (int b = 0; b < bits; ++b) {
    const double at = rng.Range(0.04, std::min(0.9, seconds * 0.6));
    const double hz = rng.Range(2200, 6500), decay = rng.Range(0.008, 0.03), amp = rng.Range(0.04, 0.13);
    const size_t start = FramesFor(at, sr), len = FramesFor(decay * 6, sr);
    for (size_t k = 0; k < len && start + k < n; ++k) {
      const double t = static_cast<double>(k) / sr;
      x[start + k] += static_cast<float>(amp * SmoothStep(t / 0.0005) * std::exp(-t / decay) * std::sin(kTau * hz * t));
    }
  }
  return FinishOneShot(std::move(x), sr, p, std::min(0.2, seconds * 0.2));
}

/// Metal scraping along a wall: banded grinding noise, uneven in strength, with crackle and rumble.
PcmBuffer WallScrape(const Params& p) {
  const int sr = SampleRate(p);
  const size_t n = FramesFor(std::max(0.25f, Get(p, "seconds")), sr);
  const double seconds = static_cast<double>(n) / sr;
  const double tone = Get(p, "tone");
  Rng rng(Seed(p, 41));
  std::vector<float> white(n);
  for (float& v : white) v = rng.Bipolar();
  std::vector<float> band = white, high = white, low = white;
  Biquad bandF = Biquad::BandPass(tone, 1.1, sr), highF = Biquad::BandPass(3000, 0.9, sr), lowF = Biquad::LowPass(170, 0.7, sr);
  FilterLoop(band, bandF);
  FilterLoop(high, highF);
  FilterLoop(low, lowF);
  // Crackle: grains of grit catching, written around the loop.
  std::vector<float> crackle(n);
  const int grains = static_cast<int>(std::lround(90 * seconds));
  const size_t grainLen = FramesFor(0.004, sr);
  std::vector<float> grain(grainLen);
  for (int g = 0; g < grains; ++g) {
    const double amp = rng.Range(0.2, 1.0);
    for (size_t k = 0; k < grainLen; ++k) {
      const double t = static_cast<double>(k) / sr;
      grain[k] = static_cast<float>(amp * SmoothStep(t / 0.0003) * std::exp(-t / 0.0009) * rng.Bipolar());
    }
    AddAround(crackle, static_cast<size_t>(rng.Uniform() * static_cast<double>(n)) % n, grain, 1.0f);
  }
  Biquad crackleLow = Biquad::HighPass(1200, 0.7, sr), crackleHigh = Biquad::LowPass(5000, 0.7, sr);
  FilterLoop(crackle, [&](float v) { return crackleHigh(crackleLow(v)); });
  const double r1 = WholeCycles(4.7, seconds), r2 = WholeCycles(9.2, seconds), r3 = WholeCycles(17.3, seconds);
  const double squeak = WholeCycles(tone * 2.3, seconds);
  const double grit = Get(p, "grit");
  std::vector<float> x(n);
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / sr;
    const double am = 0.62 + 0.2 * std::sin(kTau * r1 * t) + 0.12 * std::sin(kTau * r2 * t + 2.1) + 0.06 * std::sin(kTau * r3 * t + 0.4);
    const double ring = 0.06 * (0.5 + 0.5 * std::sin(kTau * r1 * t + 1.0)) * std::sin(kTau * squeak * t);
    x[i] = static_cast<float>(am * (2.2 * band[i] + 0.8 * high[i] + ring) + 1.6 * low[i] + grit * 1.5 * crackle[i]);
  }
  Biquad dull = Biquad::LowPass(7000, 0.7, sr);  // grinding, not hiss
  FilterLoop(x, dull);
  return FinishLoop(std::move(x), sr, p);
}

/// A button click: a tiny, bright tick.
PcmBuffer Click(const Params& p) {
  const int sr = SampleRate(p);
  const double f = Get(p, "frequency");
  const size_t n = FramesFor(std::max(0.01f, Get(p, "seconds")), sr);
  Rng rng(Seed(p, 53));
  Biquad snap = Biquad::HighPass(2500, 0.7, sr);
  std::vector<float> x(n);
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / sr;
    const double a = SmoothStep(t / 0.0004);
    const double v = std::exp(-t / 0.006) * std::sin(kTau * f * t) + 0.3 * std::exp(-t / 0.0025) * std::sin(kTau * 2.7 * f * t) +
                     0.25 * std::exp(-t / 0.0008) * snap(rng.Bipolar());
    x[i] = static_cast<float>(a * v);
  }
  return FinishOneShot(std::move(x), sr, p, 0.004);
}

// ---- music -------------------------------------------------------------------------------------------

/// Mixes mono events into a stereo buffer that is later folded into a loop. One interleaved
/// buffer, folded in place: the song is the largest sound, and a second copy for the fold would
/// double its peak.
class Arrangement {
public:
  Arrangement(int sr, size_t frames) : sr_(sr), frames_(frames) { mix_.samples.assign(frames * 2, 0.0f); }
  int Rate() const { return sr_; }
  /// `pan` -1 (left) .. 1 (right); the centre keeps full level on both sides.
  void Add(double atSeconds, const std::vector<float>& event, float gain, float pan) {
    const size_t start = static_cast<size_t>(std::llround(atSeconds * sr_));
    const float gl = gain * std::min(1.0f, 1.0f - pan), gr = gain * std::min(1.0f, 1.0f + pan);
    float* s = mix_.samples.data();
    for (size_t k = 0; k < event.size() && start + k < frames_; ++k) {
      s[(start + k) * 2] += gl * event[k];
      s[(start + k) * 2 + 1] += gr * event[k];
    }
  }
  /// The first `loopFrames` with everything past them (the last notes' release) laid over the
  /// start; the arrangement is spent afterwards.
  PcmBuffer Fold(size_t loopFrames) {
    PcmBuffer b = std::move(mix_);
    b.sampleRate = sr_;
    b.channels = 2;
    float* s = b.samples.data();
    for (size_t i = loopFrames; i < frames_; ++i) {
      s[(i % loopFrames) * 2] += s[i * 2];
      s[(i % loopFrames) * 2 + 1] += s[i * 2 + 1];
    }
    // Kept in its buffer: shrinking would copy it, and the copy beside it is the peak saved.
    b.samples.resize(std::min(frames_, loopFrames) * 2);
    frames_ = 0;
    return b;
  }

private:
  int sr_;
  size_t frames_;
  PcmBuffer mix_;
};

double NoteHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }

/// Attack, then full level until `gate`, then a release to silence; zero at both ends.
double Gate(double t, double attack, double gate, double release) {
  if (t < 0) return 0;
  const double a = SmoothStep(t / attack);
  if (t < gate) return a;
  return a * (1 - SmoothStep((t - gate) / release));
}

std::vector<float> PadNote(double hz, double gate, int sr, Rng& rng) {
  const double release = 0.45;
  const size_t n = FramesFor(gate + release, sr);
  std::vector<float> e(n);
  Biquad warm = Biquad::LowPass(1400, 0.6, sr);
  double pa = rng.Uniform(), pb = rng.Uniform();
  const double da = hz * 1.0035 / sr, db = hz * 0.9965 / sr;
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / sr;
    pa = Wrap01(pa + da);
    pb = Wrap01(pb + db);
    e[i] = static_cast<float>(Gate(t, 0.12, gate, release)) * warm(static_cast<float>(Saw(pa, da) + Saw(pb, db)));
  }
  return e;
}

std::vector<float> BassNote(double hz, double gate, int sr) {
  const double release = 0.06;
  const size_t n = FramesFor(gate + release, sr);
  std::vector<float> e(n);
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / sr;
    const double w = kTau * hz * t;
    const double body = std::sin(w) + 0.3 * std::sin(2 * w) + 0.08 * std::sin(3 * w);
    e[i] = static_cast<float>(Gate(t, 0.004, gate, release) * (0.55 + 0.45 * std::exp(-t / 0.18)) * std::tanh(1.2 * body));
  }
  return e;
}

std::vector<float> LeadNote(double hz, double gate, int sr) {
  const double release = 0.16;
  const size_t n = FramesFor(gate + release, sr);
  std::vector<float> e(n);
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / sr;
    const double vibrato = 1 + 0.003 * SmoothStep((t - 0.15) / 0.2) * std::sin(kTau * 5.2 * t);
    phase = Wrap01(phase + hz * vibrato / sr);
    const double w = kTau * phase;
    const double v = std::sin(w) + 0.32 * std::sin(2 * w) + 0.1 * std::sin(3 * w) * std::exp(-t / 0.08);
    e[i] = static_cast<float>(Gate(t, 0.008, gate, release) * (0.55 + 0.45 * std::exp(-t / 0.25)) * v);
  }
  return e;
}

std::vector<float> Kick(int sr) {
  const size_t n = FramesFor(0.35, sr);
  std::vector<float> e(n);
  double phase = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / sr;
    phase += (46 + 110 * std::exp(-t / 0.028)) / sr;
    e[i] = static_cast<float>(SmoothStep(t / 0.001) * std::exp(-t / 0.13) * std::sin(kTau * phase) * (1 - SmoothStep((t - 0.3) / 0.05)));
  }
  return e;
}

std::vector<float> Snare(int sr, Rng& rng) {
  const size_t n = FramesFor(0.25, sr);
  std::vector<float> e(n);
  Biquad band = Biquad::BandPass(1900, 0.7, sr);
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / sr;
    const double v = 0.9 * std::exp(-t / 0.07) * band(rng.Bipolar()) + 0.5 * std::exp(-t / 0.04) * std::sin(kTau * 185 * t);
    e[i] = static_cast<float>(SmoothStep(t / 0.001) * v * (1 - SmoothStep((t - 0.2) / 0.05)));
  }
  return e;
}

std::vector<float> Hat(int sr, Rng& rng, double decay) {
  const size_t n = FramesFor(decay * 6, sr);
  std::vector<float> e(n);
  Biquad bright = Biquad::HighPass(7000, 0.7, sr);
  for (size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / sr;
    e[i] = static_cast<float>(SmoothStep(t / 0.0007) * std::exp(-t / decay)) * bright(rng.Bipolar());
  }
  return e;
}

/// A light, cheerful loop in a major key: I-V-vi-IV with pad, bass, a melody with an echo, drums.
PcmBuffer Music(const Params& p) {
  const int sr = SampleRate(p);
  const double beat = 60.0 / std::clamp(Get(p, "tempo"), 40.0f, 240.0f);
  const int bars = std::clamp(static_cast<int>(std::lround(Get(p, "bars") / 4.0f)) * 4, 4, 32);
  const double root = Get(p, "root");  // MIDI note of the key's tonic around the middle of the keyboard
  const double loopSeconds = bars * 4 * beat;
  const size_t loopFrames = FramesFor(loopSeconds, sr);
  Arrangement song(sr, loopFrames + FramesFor(1.5, sr));
  Rng rng(Seed(p, 61));

  // Chords as semitones from the tonic, voiced close together so the pad moves smoothly.
  static const int kPad[4][3] = {{0, 4, 7}, {-1, 2, 7}, {0, 4, 9}, {0, 5, 9}};
  static const int kBass[4] = {-24, -17, -15, -19};
  struct Note {
    double beat, length;
    int semitone;  // from the tonic; 99 = rest
  };
  static const std::vector<Note> kMelody[4] = {
      {{0, 1, 16}, {1, 0.5, 19}, {1.5, 0.5, 16}, {2, 1, 14}, {3, 1, 12}},
      {{0, 1, 14}, {1, 0.5, 11}, {1.5, 0.5, 14}, {2, 1.5, 19}},
      {{0, 1, 12}, {1, 0.5, 16}, {1.5, 0.5, 21}, {2, 1, 19}, {3, 1, 16}},
      {{0, 1, 17}, {1, 0.5, 21}, {1.5, 0.5, 19}, {2, 1, 16}, {3, 1, 14}},
  };
  const std::vector<float> kick = Kick(sr);
  for (int bar = 0; bar < bars; ++bar) {
    const int chord = bar % 4;
    const double t0 = bar * 4 * beat;
    for (int v = 0; v < 3; ++v)
      song.Add(t0, PadNote(NoteHz(root + kPad[chord][v]), 4 * beat - 0.05, sr, rng), 0.075f, v == 0 ? -0.35f : (v == 1 ? 0.35f : 0.0f));
    static const double kBassBeats[][3] = {{0, 0.9, 0}, {1.5, 0.4, 0}, {2, 0.9, 7}, {3, 0.4, 0}, {3.5, 0.4, 12}};
    for (const auto& b : kBassBeats) song.Add(t0 + b[0] * beat, BassNote(NoteHz(root + kBass[chord] + b[2]), b[1] * beat, sr), 0.34f, 0.0f);
    for (const Note& m : kMelody[chord]) {
      const std::vector<float> note = LeadNote(NoteHz(root + m.semitone), m.length * beat * 0.9, sr);
      song.Add(t0 + m.beat * beat, note, 0.2f, 0.2f);
      song.Add(t0 + (m.beat + 0.75) * beat, note, 0.065f, -0.45f);  // the echo
    }
    for (int b = 0; b < 4; ++b) {
      if (b % 2 == 0) song.Add(t0 + b * beat, kick, 0.55f, 0.0f);
      else song.Add(t0 + b * beat, Snare(sr, rng), 0.3f, 0.05f);
    }
    for (int e = 0; e < 8; ++e) {
      const bool open = chord == 3 && e == 7;
      song.Add(t0 + e * 0.5 * beat, Hat(sr, rng, open ? 0.09 : 0.022), e % 2 ? 0.1f : 0.06f, -0.25f);
    }
  }
  PcmBuffer out = song.Fold(loopFrames);
  RemoveMean(out.samples, 2);
  Normalise(out.samples, Get(p, "peak"));
  return out;
}

std::vector<Recipe> MakeRecipes() {
  std::vector<Recipe> r;
  r.push_back({"horn", "car horn; frequency Hz, interval (second tone's ratio), seconds held, brightness Hz", false,
               {{"frequency", 415}, {"interval", 1.26f}, {"seconds", 0.5f}, {"brightness", 2600}, {"peak", 0.8f}}, Horn});
  r.push_back({"siren", "two-tone siren; high and low Hz, toneSeconds each, glide seconds between, cycles per loop", true,
               {{"high", 960}, {"low", 720}, {"toneSeconds", 0.6f}, {"glide", 0.06f}, {"cycles", 2}, {"peak", 0.75f}}, Siren});
  r.push_back({"coin", "coin picked up; frequency Hz of the first note, interval to the second, firstSeconds, seconds", false,
               {{"frequency", 988}, {"interval", 1.3348f}, {"firstSeconds", 0.075f}, {"seconds", 0.5f}, {"peak", 0.7f}}, Coin});
  r.push_back({"engine", "engine loop at rpm with cylinders (four-stroke); roughness 0..1; seconds per loop", true,
               {{"rpm", 1000}, {"cylinders", 4}, {"roughness", 0.35f}, {"seconds", 1.0f}, {"peak", 0.8f}}, Engine});
  r.push_back({"tyre_squeal", "tyre squeal loop; frequency Hz, wobble (fraction of it), noise amount, seconds", true,
               {{"frequency", 1350}, {"wobble", 0.03f}, {"noise", 0.35f}, {"seconds", 1.0f}, {"peak", 0.7f}}, TyreSqueal});
  r.push_back({"crash", "crash; seconds, size (above 1 sounds bigger and lower)", false,
               {{"seconds", 1.6f}, {"size", 1.0f}, {"peak", 0.9f}}, Crash});
  r.push_back({"wall_scrape", "scraping along a wall, loop; tone Hz of the grinding band, grit 0..1, seconds", true,
               {{"tone", 1100}, {"grit", 0.5f}, {"seconds", 1.0f}, {"peak", 0.75f}}, WallScrape});
  r.push_back({"music", "music loop in a major key; tempo bpm, root MIDI note of the key, bars (a multiple of 4)", true,
               {{"tempo", 112}, {"root", 60}, {"bars", 4}, {"peak", 0.7f}}, Music});
  r.push_back({"click", "button click; frequency Hz, seconds", false, {{"frequency", 1700}, {"seconds", 0.035f}, {"peak", 0.6f}}, Click});
  for (Recipe& each : r) {
    each.defaults.emplace("seed", 0.0f);
    each.defaults.emplace("sampleRate", 44100.0f);
  }
  return r;
}

/// Names the game's content uses for the same sounds.
constexpr std::pair<std::string_view, std::string_view> kAliases[] = {
    {"coin_bay", "coin"},     {"money", "coin"},         {"squeal", "tyre_squeal"}, {"skid", "tyre_squeal"},
    {"scrape", "wall_scrape"}, {"engine_loop", "engine"}, {"music_loop", "music"},   {"button_click", "click"},
    {"police_siren", "siren"},
};

}  // namespace

const std::vector<Recipe>& Recipes() {
  static const std::vector<Recipe> recipes = MakeRecipes();
  return recipes;
}

const Recipe* Find(std::string_view name) {
  for (const auto& [alias, target] : kAliases)
    if (alias == name) name = target;
  for (const Recipe& r : Recipes())
    if (r.name == name) return &r;
  return nullptr;
}

PcmBuffer Render(const Recipe& recipe, const Params& overrides, std::vector<std::string>* unknown) {
  Params p = recipe.defaults;
  for (const auto& [name, value] : overrides) {
    auto it = p.find(name);
    if (it == p.end()) {
      if (unknown) unknown->push_back(name);
      continue;
    }
    if (std::isfinite(value)) it->second = value;
  }
  return recipe.render(p);
}

float EnginePitch(float rpm, float loopRpm) { return loopRpm > 0 ? std::max(0.0f, rpm) / loopRpm : 1.0f; }

bool WriteWav(const PcmBuffer& pcm, const std::string& path) {
  if (pcm.samples.empty() || pcm.channels < 1 || pcm.sampleRate < 1) return false;
  std::ofstream out(path, std::ios::binary);
  if (!out) return false;
  auto u32 = [&](uint32_t v) {
    const char b[4] = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff), static_cast<char>((v >> 16) & 0xff),
                       static_cast<char>((v >> 24) & 0xff)};
    out.write(b, 4);
  };
  auto u16 = [&](uint16_t v) {
    const char b[2] = {static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff)};
    out.write(b, 2);
  };
  const uint32_t dataBytes = static_cast<uint32_t>(pcm.samples.size() * 2);
  const uint16_t channels = static_cast<uint16_t>(pcm.channels);
  const uint32_t rate = static_cast<uint32_t>(pcm.sampleRate);
  out.write("RIFF", 4);
  u32(36 + dataBytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);  // integer PCM
  u16(channels);
  u32(rate);
  u32(rate * channels * 2);
  u16(static_cast<uint16_t>(channels * 2));
  u16(16);
  out.write("data", 4);
  u32(dataBytes);
  for (float s : pcm.samples) {
    const float c = std::clamp(std::isfinite(s) ? s : 0.0f, -1.0f, 1.0f);
    u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(c * 32767.0f))));
  }
  return static_cast<bool>(out);
}

}  // namespace eng::synth
