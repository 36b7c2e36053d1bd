/// Adverts: our own small advert layer (the age-restricted flag, ad requests, loaders, adverts and
/// their events) and the local network of "house" adverts behind it.
///
/// Contract shared by everything here: calls are made on the main thread, and every event (loaded,
/// failed to load, clicked, shown, failed to show, impression, dismissed, rewarded) reaches its
/// handlers on the main thread in the end-of-frame phase of Runtime::Frame, never inside the call
/// that caused it. An event raised while events are being delivered waits for the next frame, so a
/// handler that answers a failure with a new load cannot keep one frame busy.
///
/// The house network serves every ad unit id (the demo ids "demo-interstitial-yandex" and
/// "demo-rewarded-yandex" among them) with the configured fill. A shown advert is a full-screen
/// overlay built from eng::ui widgets on a root object kept across scenes ("/AdvertOverlay"): a
/// picture, a title, a countdown and a close button that appears when the countdown ends; a
/// rewarded advert reports its reward only when watched to the end ("Skip" closes it early with no
/// reward). Countdowns and load times run in real (unscaled) seconds, so a paused game does not
/// hold an advert on screen.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/reflect.h"
#include "engine/runtime.h"
#include "engine/signal.h"

namespace eng::adverts {

class AdService;

enum class AdKind : uint8_t { Interstitial, Rewarded };
const char* AdKindName(AdKind kind);  // "interstitial", "rewarded"

/// What a rewarded advert grants once watched to the end.
struct Reward {
  int amount = 0;
  std::string type;
};

/// What one load asks for.
struct AdRequestConfiguration {
  std::string adUnitId;
};

/// A loaded advert: shown once, then destroyed by its holder. Held through std::shared_ptr; the
/// layer keeps only weak references, so an advert nobody holds any more raises nothing.
class Advert : public std::enable_shared_from_this<Advert> {
public:
  virtual ~Advert();
  Advert(const Advert&) = delete;
  Advert& operator=(const Advert&) = delete;

  Signal<> OnAdClicked;
  Signal<> OnAdShown;
  Signal<std::string> OnAdFailedToShow;  // why, for diagnostics
  Signal<> OnAdImpression;
  Signal<> OnAdDismissed;  // the player closed it (after watching, or early)

  /// Puts the advert on screen. The outcome arrives as events: shown then impression, or failed
  /// to show (an advert shows at most once; another advert on screen or the network's show
  /// failures make it fail). A destroyed advert does nothing.
  void Show();
  /// Releases it. An advert on screen is taken off at once, without a dismissed event; no event of
  /// this advert is raised afterwards. Safe to call more than once.
  void Destroy();
  bool Destroyed() const { return state_ == State::Destroyed; }
  bool OnScreen() const { return state_ == State::OnScreen; }

  AdKind Kind() const { return kind_; }
  const std::string& AdUnitId() const { return adUnitId_; }
  /// Unique within its service, from 1.
  int64_t Id() const { return id_; }
  /// The house advert it shows: its title and picture (a texture resource path, may be empty).
  const std::string& Title() const { return title_; }
  const std::string& Picture() const { return picture_; }

protected:
  Advert() = default;

private:
  friend class AdService;
  friend class HouseNetwork;
  enum class State : uint8_t { Ready, OnScreen, Done, Destroyed };
  std::weak_ptr<AdService> service_;
  AdKind kind_ = AdKind::Interstitial;
  std::string adUnitId_, title_, picture_;
  int64_t id_ = 0;
  State state_ = State::Ready;
};

class InterstitialAd final : public Advert {};

class RewardedAd final : public Advert {
public:
  Signal<Reward> OnRewarded;
};

/// Loads adverts of one kind. Each LoadAd is answered by exactly one event, loaded (with the
/// advert) or failed to load (with a message), unless the loader is no longer held by then.
template <class Ad>
class AdLoader {
public:
  /// A loader of the runtime's advert service.
  static std::shared_ptr<AdLoader> Create(Runtime& runtime);

  Signal<std::shared_ptr<Ad>> OnAdLoaded;
  Signal<std::string> OnAdFailedToLoad;

  /// Starts a load; the current age-restricted flag goes with it. Loads of one loader may overlap.
  void LoadAd(const AdRequestConfiguration& request);

private:
  AdLoader() = default;
  std::weak_ptr<AdService> service_;
  std::weak_ptr<AdLoader> self_;
};

using InterstitialAdLoader = AdLoader<InterstitialAd>;
using RewardedAdLoader = AdLoader<RewardedAd>;

/// One house advert: what the overlay shows.
struct HouseAdvert {
  std::string title;
  std::string picture;  // texture resource path; empty draws a plain panel
};

/// How the house network behaves. Rates are fractions 0..1, times real seconds.
struct NetworkConfig {
  float loadSeconds = 0.5f;          // from LoadAd to its answer
  float fillRate = 1;                // share of loads that bring an advert ("No fill" otherwise)
  float showFailureRate = 0;         // share of shows that fail
  int rewardAmount = 1;
  std::string rewardType = "reward";
  uint32_t seed = 1;                 // the network's stream of the runtime's seed: with the same
                                     // runtime seed, the same value gives the same fills and failures
  float interstitialSeconds = 5;     // countdown before an interstitial can be closed
  float rewardedSeconds = 15;        // countdown a rewarded advert must be watched for
  int rewardReports = 1;             // times a watched rewarded advert reports its reward
  std::vector<HouseAdvert> houseAdverts{{"Zev Drive", ""}};  // shown in turn
};

/// Reads the "adverts" section of the game's settings file over `config`. Each key that does not
/// fit is logged as an error ("Game settings: adverts.<key> …") and keeps its value; unknown keys
/// are logged as warnings. Returns whether everything fitted.
bool ReadNetworkConfig(const Json& section, NetworkConfig& config);

/// The configuration every advert service starts from (process-wide; the host sets it from the
/// game's settings file before the runtime starts).
NetworkConfig& DefaultNetworkConfig();

/// Emitted with true when an advert goes on screen and with false when it leaves; the app connects
/// it to the audio pause and the input block. Process-wide, so it can be connected before a runtime
/// exists. It is emitted inside the call that puts the advert up or takes it down, so the game
/// never runs a frame under an overlay with its sound on. A runtime that ends with an advert on
/// screen emits false as it goes: drop the subscription before freeing what the handler uses.
Signal<bool>& ShowingChanged();

/// The local network of house adverts. Owned by the advert service.
class HouseNetwork {
public:
  /// Replaces the configuration and restarts the random sequence: the runtime's stream keyed by
  /// the configuration's seed.
  void Configure(const NetworkConfig& config);
  const NetworkConfig& Config() const { return config_; }

  /// The advert on screen, null when none.
  const Advert* Showing() const { return showing_.lock().get(); }
  /// The overlay's root while an advert is on screen.
  SceneObject* Overlay() const { return overlay_.get(); }
  /// Real seconds left on the countdown of the advert on screen (0 when none).
  float SecondsLeft() const { return showing_.expired() ? 0.0f : secondsLeft_; }
  /// Closes the advert on screen as its close button would; before the end of the countdown that
  /// is an early close (no reward). False when none is shown. The back key (Escape) is read by the
  /// network itself and only acts through a button the player can see: Skip during a rewarded
  /// countdown, Close after the countdown; an interstitial that still counts down ignores it.
  bool CloseShowing();

private:
  friend class AdService;
  friend class Advert;
  struct PendingLoad {
    AdKind kind;
    std::string adUnitId;
    double due;
    std::function<void(std::shared_ptr<Advert>, std::string)> answer;
  };
  explicit HouseNetwork(AdService& service);
  void Load(AdKind kind, const std::string& adUnitId, std::function<void(std::shared_ptr<Advert>, std::string)> answer);
  void Show(const std::shared_ptr<Advert>& advert);
  void TakeDown(Advert& advert);
  void Frame(float realSeconds);
  bool Chance(float rate);
  void BuildOverlay(const Advert& advert);
  void CountdownEnded();
  void Close();
  void RemoveOverlay();

  AdService& service_;
  NetworkConfig config_;
  std::mt19937 random_;
  double clock_ = 0;  // real seconds the network has run
  std::vector<PendingLoad> loads_;
  size_t nextHouseAdvert_ = 0;
  std::weak_ptr<Advert> showing_;
  float secondsLeft_ = 0;
  bool watched_ = false;
  int64_t shownInFrame_ = -1;  // the frame the advert on screen went up in
  Ref<SceneObject> overlay_, countdown_, closeButton_, skipButton_;
  SubscriptionSet overlayHandlers_;  // the overlay's buttons' clicks, dropped with the overlay
};

/// One load as the layer saw it: what tests and diagnostics query.
struct LoadRecord {
  AdKind kind;
  std::string adUnitId;
  bool ageRestricted;
  int64_t frame;  // Runtime::Time().frameCount when it started
};

/// The runtime's advert layer: the age-restricted flag, the record of loads, the event queue
/// drained each frame and the house network. One per runtime (see ServiceOf).
class AdService final : public RuntimeSystem, public std::enable_shared_from_this<AdService> {
public:
  explicit AdService(Runtime& runtime);
  ~AdService() override;

  /// Whether the user is treated as age-restricted; passed with every later load.
  void SetAgeRestrictedUser(bool restricted) { ageRestricted_ = restricted; }
  bool AgeRestrictedUser() const { return ageRestricted_; }

  /// The most recent loads, oldest first (at most kLoadRecords), and how many started in all.
  static constexpr size_t kLoadRecords = 256;
  const std::deque<LoadRecord>& Loads() const { return loads_; }
  int64_t LoadCount() const { return loadCount_; }

  /// Queues `event` for delivery in the frame loop. The one call that may be made from any thread.
  void Post(std::function<void()> event);

  HouseNetwork& Network() { return network_; }
  Runtime& World() const { return runtime_; }

  /// Advances the network and delivers the events queued before delivery began.
  void EndOfFrame() override;

private:
  friend class Advert;
  template <class Ad>
  friend class AdLoader;
  friend class HouseNetwork;
  void StartLoad(AdKind kind, const AdRequestConfiguration& request,
                 std::function<void(std::shared_ptr<Advert>, std::string)> answer);
  std::shared_ptr<Advert> MakeAdvert(AdKind kind, const std::string& adUnitId);
  void Showing(bool showing);

  Runtime& runtime_;
  bool ageRestricted_ = false;
  std::deque<LoadRecord> loads_;
  int64_t loadCount_ = 0;
  int64_t lastAdvertId_ = 0;
  std::mutex queueMutex_;
  std::vector<std::function<void()>> queue_;
  HouseNetwork network_;
  bool hookShowing_ = false;
};

/// The runtime's advert service, made on first use and added to its frame.
AdService& ServiceOf(Runtime& runtime);

extern template class AdLoader<InterstitialAd>;
extern template class AdLoader<RewardedAd>;

}  // namespace eng::adverts
