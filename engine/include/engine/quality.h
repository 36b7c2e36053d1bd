/// The picture quality the game runs at: one level number per runtime, World().Single<QualityLevel>().
/// 0 is the plainest; higher levels ask more of the device. Settings read it (a quality read-out,
/// later the shadow map's size); the host may set it from the device before a scene loads.
#pragma once

namespace eng {

struct QualityLevel {
  static constexpr int kLowest = 0;
  static constexpr int kHighest = 2;
  int level = kHighest;  // kLowest..kHighest
};

}  // namespace eng
