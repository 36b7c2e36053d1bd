// The profile's format number: what a start does with a profile written by an older or a newer build.
#pragma once

#include <cstdint>

namespace eng {
class SettingsStore;
}

/// What this run knows of its profile, one per runtime (World().Single<ProfileStatus>()): set by
/// the host at boot, read by the screens that tell the player.
struct ProfileStatus {
  bool readOnly = false;  // written by a newer build: nothing this run changes is kept
};

/// "ProfileFormat" holds the number of the layout the profile was written in. Builds before the
/// number existed wrote format 1 (no key); this build writes kCurrent.
class ProfileFormat {
public:
  static constexpr int32_t kCurrent = 2;
  static constexpr const char* kKey = "ProfileFormat";

  enum class Outcome {
    Fresh,     // an empty profile: stamped with kCurrent
    Current,   // already kCurrent: nothing to do
    Migrated,  // an older one: converted in place and stamped
    Newer,     // from a newer build: left as it is; the caller opens it read-only
    Broken,    // the number is not a number: logged, treated as the oldest and migrated
  };

  /// Looks at the profile at start and brings an older one up to date. Never touches a newer one.
  static Outcome Open(eng::SettingsStore& store);
  /// The format the profile says it has (1 without the key; 0 when unreadable).
  static int32_t StoredFormat(const eng::SettingsStore& store);
};
