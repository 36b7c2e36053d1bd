/// The game's sounds, made from parameters instead of recordings: a small synthesiser with one
/// recipe per sound. Pure and deterministic: the same recipe and parameters give the same samples.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

/// PCM sound: float samples in -1..1, interleaved (left, right) when stereo.
struct PcmBuffer {
  int sampleRate = 44100;  // frames per second
  int channels = 1;        // 1 or 2
  std::vector<float> samples;

  size_t Frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
  double Seconds() const { return sampleRate > 0 ? static_cast<double>(Frames()) / sampleRate : 0.0; }
};

namespace synth {

/// Recipe parameters by name; what a name means (Hz, seconds, a ratio) is listed with each recipe.
using Params = std::map<std::string, float, std::less<>>;

struct Recipe {
  std::string name;
  std::string about;
  /// Made to be played looped: the last sample runs into the first without a seam. One-shots
  /// start and end at silence instead.
  bool loops = false;
  /// Every parameter the recipe reads with its value when not given. Each recipe also reads
  /// "seed" (varies the noise), "peak" (the loudest sample, 0..1) and "sampleRate".
  Params defaults;
  /// Renders with a complete set of parameters (the defaults with any overrides applied).
  std::function<PcmBuffer(const Params&)> render;
};

/// Every recipe: horn, siren, coin, engine, tyre_squeal, crash, wall_scrape, music, click.
const std::vector<Recipe>& Recipes();

/// A recipe by name, or by one of the names the game's content uses for it ("coin_bay" is the
/// coin); null when there is none.
const Recipe* Find(std::string_view name);

/// Renders `recipe` with `overrides` over its defaults. Override names the recipe does not read
/// are ignored and, when `unknown` is given, listed there.
PcmBuffer Render(const Recipe& recipe, const Params& overrides = {}, std::vector<std::string>* unknown = nullptr);

/// The engine loop's pitch for an engine speed: the loop sounds the recipe's "rpm" at pitch 1.
float EnginePitch(float rpm, float loopRpm = 1000.0f);

/// Writes 16-bit PCM WAV (for listening to the sounds and for tests). False when the file
/// cannot be written or the buffer is empty.
bool WriteWav(const PcmBuffer& pcm, const std::string& path);

}  // namespace synth
}  // namespace eng
