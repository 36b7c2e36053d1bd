// The advert layer: loaders, adverts, the age-restricted flag, the record of loads and the event queue.
#include <algorithm>
#include <utility>

#include "engine/adverts.h"
#include "engine/log.h"

namespace eng::adverts {

namespace {

/// The runtime's service, owned by a runtime single so it ends with the runtime; loaders and
/// adverts kept longer only hold weak references and go quiet.
struct ServiceSlot {
  // Shared ownership is what lets adverts and loaders keep weak pointers to the service; this
  // pointer is the one that keeps it alive between calls.
  std::shared_ptr<AdService> service;
  Runtime* runtime = nullptr;
  ~ServiceSlot() {
    // AddSystem was given a raw pointer, so the service has to leave the runtime's systems before
    // the slot's shared pointer lets go of it. A slot that was never filled has nothing to remove.
    if (service && runtime) runtime->RemoveSystem(service.get());
  }
};
}  // namespace

const char* AdKindName(AdKind kind) { return kind == AdKind::Rewarded ? "rewarded" : "interstitial"; }

Signal<bool>& ShowingChanged() {
  static Signal<bool> changed;
  return changed;
}

NetworkConfig& DefaultNetworkConfig() {
  static NetworkConfig config;
  return config;
}

// Builds the service on the first call and hands out the same one after that. It must be made
// through make_shared, because loaders and adverts take their weak pointers from weak_from_this,
// which is empty for an object no shared pointer owns.
AdService& ServiceOf(Runtime& runtime) {
  ServiceSlot& slot = runtime.Single<ServiceSlot>();
  if (!slot.service) {
    slot.service = std::make_shared<AdService>(runtime);
    slot.runtime = &runtime;
    runtime.AddSystem(slot.service.get());
  }
  return *slot.service;
}

// ---- adverts ---------------------------------------------------------------------------------------

Advert::~Advert() {
  // Dropping the last reference to an advert on screen also takes it down. After Destroy the state
  // is no longer OnScreen, so TakeDown is not called a second time.
  if (state_ == State::OnScreen)
    if (std::shared_ptr<AdService> s = service_.lock()) s->network_.TakeDown(*this);
}

void Advert::Show() {
  std::shared_ptr<AdService> s = service_.lock();
  if (!s) {
    log::Warning("Advert: shown after its runtime ended; nothing happens");
    return;
  }
  std::shared_ptr<Advert> self = weak_from_this().lock();  // null only for one made outside the layer
  std::weak_ptr<Advert> weak = self;
  // Failures are queued and raised by EndOfFrame, never inside Show itself. The event holds the
  // advert weakly, so a queued failure neither keeps it alive nor reaches one destroyed in the
  // meantime.
  auto fail = [&](std::string why) {
    s->Post([weak, why] {
      if (std::shared_ptr<Advert> a = weak.lock(); a && !a->Destroyed()) a->OnAdFailedToShow.Emit(why);
    });
  };
  if (state_ == State::Destroyed || !self) return;  // a destroyed advert raises nothing
  if (state_ != State::Ready) return fail("The advert has already been shown");
  s->network_.Show(self);
}

void Advert::Destroy() {
  if (state_ == State::Destroyed) return;
  const bool onScreen = state_ == State::OnScreen;
  // The state changes before TakeDown is called, so whatever runs during it sees a destroyed
  // advert, and a nested Destroy returns at once.
  state_ = State::Destroyed;
  if (onScreen)
    if (std::shared_ptr<AdService> s = service_.lock()) s->network_.TakeDown(*this);
}

// ---- loaders ---------------------------------------------------------------------------------------

template <class Ad>
std::shared_ptr<AdLoader<Ad>> AdLoader<Ad>::Create(Runtime& runtime) {
  std::shared_ptr<AdLoader> loader(new AdLoader());
  loader->service_ = ServiceOf(runtime).weak_from_this();
  loader->self_ = loader;
  return loader;
}

template <class Ad>
void AdLoader<Ad>::LoadAd(const AdRequestConfiguration& request) {
  std::shared_ptr<AdService> s = service_.lock();
  if (!s) {
    log::Warning("AdLoader: load after its runtime ended; nothing happens");
    return;
  }
  constexpr AdKind kind = std::is_same_v<Ad, RewardedAd> ? AdKind::Rewarded : AdKind::Interstitial;
  std::weak_ptr<AdLoader> weak = self_;
  // The answer captures only a weak pointer, so a pending load does not keep its loader alive. A
  // non-null advert means success; otherwise the error text is passed on. The static cast relies
  // on the kind sent with the request matching Ad.
  s->StartLoad(kind, request, [weak](std::shared_ptr<Advert> advert, std::string error) {
    std::shared_ptr<AdLoader> loader = weak.lock();
    if (!loader) return;  // nobody waits for this answer any more
    if (advert) loader->OnAdLoaded.Emit(std::static_pointer_cast<Ad>(advert));
    else loader->OnAdFailedToLoad.Emit(error);
  });
}

// The member templates are defined in this source file, so other files can link only to the types
// instantiated here. A further advert type needs its own line, and its own case where LoadAd
// chooses the kind.
template class AdLoader<InterstitialAd>;
template class AdLoader<RewardedAd>;

// ---- the service -----------------------------------------------------------------------------------

AdService::AdService(Runtime& runtime) : runtime_(runtime), network_(*this) {
  network_.Configure(DefaultNetworkConfig());
}

AdService::~AdService() {
  // The overlay went with the runtime's objects; the app must not stay muted because of it.
  Showing(false);
}

void AdService::StartLoad(AdKind kind, const AdRequestConfiguration& request,
                          std::function<void(std::shared_ptr<Advert>, std::string)> answer) {
  loads_.push_back({kind, request.adUnitId, ageRestricted_, runtime_.Time().frameCount});
  // Only the newest kLoadRecords loads are kept, while loadCount_ goes on counting those dropped
  // from the front.
  if (loads_.size() > kLoadRecords) loads_.pop_front();
  ++loadCount_;
  network_.Load(kind, request.adUnitId, std::move(answer));
}

std::shared_ptr<Advert> AdService::MakeAdvert(AdKind kind, const std::string& adUnitId) {
  std::shared_ptr<Advert> a;
  if (kind == AdKind::Rewarded) a = std::make_shared<RewardedAd>();
  else a = std::make_shared<InterstitialAd>();
  a->service_ = weak_from_this();
  a->kind_ = kind;
  a->adUnitId_ = adUnitId;
  // The id is raised before use, so adverts of one service get different, rising ids.
  a->id_ = ++lastAdvertId_;
  return a;
}

void AdService::Post(std::function<void()> event) {
  std::lock_guard<std::mutex> lock(queueMutex_);
  queue_.push_back(std::move(event));
}

// The network steps first, so an event it posts during that step still goes out this frame. The
// queue is swapped out under the lock and run without it: a handler may call Post without
// deadlocking, and what it posts waits for the next frame.
void AdService::EndOfFrame() {
  network_.Frame(runtime_.Time().unscaledDeltaTime);
  std::vector<std::function<void()>> events;
  {
    std::lock_guard<std::mutex> lock(queueMutex_);
    events.swap(queue_);
  }
  for (auto& e : events) e();
}

void AdService::Showing(bool showing) {
  if (showing == hookShowing_) return;
  // Stored before the signal goes out, so a handler that leads back here with the same value stops
  // at the check above. Listeners hear changes only, not repeats.
  hookShowing_ = showing;
  ShowingChanged().Emit(showing);
}

}  // namespace eng::adverts
