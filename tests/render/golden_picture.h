// Comparing a rendered picture with its stored reference under tests/render/golden/: how far
// they differ, and the check every picture test makes (ZEV_UPDATE_GOLDEN=1 rewrites references).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/texture.h"

namespace rendertest {

struct PictureDifference {
  double mean = 0;  // over every colour channel, 0..255
  int max = 0;      // largest channel difference of any pixel
  int off = 0;      // pixels with a channel off by more than the comparison's level
};

/// a and b of the same size. `heat`, when given, gets a grey map of each pixel's difference.
inline PictureDifference ComparePictures(const eng::Texture& a, const eng::Texture& b, int offLevel,
                                         eng::Texture* heat = nullptr) {
  PictureDifference d;
  const auto& pa = a.Pixels();
  const auto& pb = b.Pixels();
  if (heat) heat->Resize(a.Width(), a.Height());
  long total = 0;
  for (size_t i = 0; i + 3 < pa.size(); i += 4) {
    int worst = 0;
    for (size_t c = 0; c < 3; ++c) {
      const int diff = std::abs(static_cast<int>(pa[i + c]) - static_cast<int>(pb[i + c]));
      total += diff;
      worst = std::max(worst, diff);
    }
    d.max = std::max(d.max, worst);
    if (worst > offLevel) ++d.off;
    if (heat) {
      const int p = static_cast<int>(i / 4);
      const uint8_t v = static_cast<uint8_t>(std::min(255, worst * 4));
      heat->SetPixel32(p % a.Width(), p / a.Width(), {v, v, v, 255});
    }
  }
  d.mean = pa.empty() ? 0 : static_cast<double>(total) / static_cast<double>(pa.size() / 4 * 3);
  return d;
}

/// How far a picture may stray from its reference: rasterisers differ by a level here and there;
/// a real change (a lost car, a missing title, a hard shadow for a soft one) moves a patch.
struct PictureTolerance {
  double mean;   // largest mean channel difference
  int offLevel;  // a channel off by more than this counts the pixel as off
  int offPixels;  // most pixels off
};

/// Compares `actual` with tests/render/golden/<name>.png (name may hold folders, "scenes/Menu").
/// On a mismatch this run's picture and a difference map go under the build folder's `outFolder`.
inline void ExpectMatchesGolden(const eng::Texture& actual, const std::string& name, const std::string& outFolder,
                                const PictureTolerance& tolerance) {
  namespace fs = std::filesystem;
  const fs::path golden = fs::path(ZEV_SOURCE_DIR) / "tests" / "render" / "golden" / (name + ".png");
  if (const char* update = std::getenv("ZEV_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    fs::create_directories(golden.parent_path());
    ASSERT_TRUE(actual.SavePng(golden.string()));
    // Nothing was compared: the run must not read as a pass.
    GTEST_SKIP() << "reference picture rewritten: " << golden;
  }
  const fs::path outDir = fs::path(ZEV_TEST_BINARY_DIR) / outFolder;
  const std::string flat = fs::path(name).filename().string();
  fs::create_directories(outDir);
  const fs::path actualPath = outDir / (flat + ".actual.png");
  eng::Texture expected;
  if (!fs::exists(golden) || !expected.LoadPngFile(golden.string())) {
    actual.SavePng(actualPath.string());
    FAIL() << "no reference picture " << golden << "; this run's is " << actualPath;
  }
  ASSERT_EQ(expected.Width(), actual.Width());
  ASSERT_EQ(expected.Height(), actual.Height());
  eng::Texture heat;
  const PictureDifference d = ComparePictures(actual, expected, tolerance.offLevel, &heat);
  const bool ok = d.mean <= tolerance.mean && d.off <= tolerance.offPixels;
  if (!ok) {
    actual.SavePng(actualPath.string());
    heat.SavePng((outDir / (flat + ".diff.png")).string());
  }
  EXPECT_TRUE(ok) << name << ": mean difference " << d.mean << ", largest " << d.max << ", " << d.off
                  << " pixels off; see " << actualPath;
}

}  // namespace rendertest
