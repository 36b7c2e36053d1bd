// The local network of house adverts: timed loads with a configured fill, and the full-screen overlay.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

#include "engine/adverts.h"
#include "engine/controls.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "engine/ui.h"

namespace eng::adverts {

namespace {
// Above any canvas a scene is expected to use, so the overlay is drawn, and hit, first.
constexpr int kOverlaySortOrder = 30000;

struct Box {
  Vec2 anchorMin, anchorMax, pivot, size, position;
};

SceneObject& AddChild(Runtime& rt, SceneObject& parent, const char* name, const Box& b) {
  SceneObject& o = rt.CreateObject(name, &parent);
  auto& r = o.Add<ui::RectBox>();
  r.anchorMin = b.anchorMin;
  r.anchorMax = b.anchorMax;
  r.pivot = b.pivot;
  r.sizeDelta = b.size;
  r.anchoredPosition = b.position;
  return o;
}

ui::Text& AddText(SceneObject& o, std::string text, int size, int alignment = 4, bool bold = false) {
  auto& t = o.Add<ui::Text>();
  t.text = std::move(text);
  t.fontSize = size;
  t.alignment = alignment;
  t.bold = bold;
  return t;
}

/// A labelled button whose click runs `action`.
/// The click's subscription goes into `held`, which lives as long as the overlay.
SceneObject& AddButton(Runtime& rt, SceneObject& parent, const char* name, const char* label, const Box& b,
                       Color color, std::function<void()> action, SubscriptionSet& held) {
  SceneObject& o = AddChild(rt, parent, name, b);
  auto& image = o.Add<ui::Image>();
  image.color = color;
  image.cornerRadius = 12;
  auto& button = o.Add<ui::Button>();
  held += button.onClick.Connect([action = std::move(action)](const Json&) { action(); });
  SceneObject& text = AddChild(rt, o, "Label", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  AddText(text, label, 28, 4, true);
  return o;
}

std::string CountdownText(AdKind kind, float secondsLeft) {
  const int whole = static_cast<int>(std::ceil(std::max(0.0f, secondsLeft)));
  return std::string(kind == AdKind::Rewarded ? "Reward in " : "Close in ") + std::to_string(whole);
}

// ---- the picture of a house advert without one of its own ---------------------------------------

/// The colours of one generated picture. Each house advert of the list gets its own, in turn.
struct Palette {
  Color skyTop, horizon, sun, hills, ground, car;
};
constexpr Palette kPalettes[] = {
    // evening: an orange horizon, a red car
    {{0.13f, 0.24f, 0.55f, 1}, {0.98f, 0.62f, 0.36f, 1}, {1.0f, 0.86f, 0.45f, 1}, {0.36f, 0.28f, 0.42f, 1},
     {0.20f, 0.34f, 0.22f, 1}, {0.86f, 0.13f, 0.13f, 1}},
    // midday: a pale sky, a yellow car
    {{0.12f, 0.42f, 0.84f, 1}, {0.66f, 0.86f, 0.98f, 1}, {1.0f, 0.97f, 0.80f, 1}, {0.30f, 0.55f, 0.42f, 1},
     {0.27f, 0.55f, 0.25f, 1}, {1.0f, 0.76f, 0.08f, 1}},
    // night: a violet horizon, a cyan car
    {{0.03f, 0.04f, 0.14f, 1}, {0.34f, 0.20f, 0.52f, 1}, {0.92f, 0.93f, 0.98f, 1}, {0.14f, 0.11f, 0.26f, 1},
     {0.10f, 0.16f, 0.14f, 1}, {0.15f, 0.78f, 0.95f, 1}},
};

Color Mix(Color a, Color b, float t) { return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)}; }

/// A decorative shape that lets presses through to the picture it sits on.
ui::Image& AddShape(Runtime& rt, SceneObject& parent, const char* name, const Box& b, Color color, float radius = 0) {
  auto& image = AddChild(rt, parent, name, b).Add<ui::Image>();
  image.color = color;
  image.cornerRadius = radius;
  image.raycastTarget = false;
  return image;
}
/// The fractions [x0, x1] × [y0, y1] of the parent (y up).
Box Span(float x0, float y0, float x1, float y1) { return {{x0, y0}, {x1, y1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}; }
/// A square of `size` canvas units centred on the fraction (x, y) of the parent.
Box Dot(float x, float y, float size) { return {{x, y}, {x, y}, {0.5f, 0.5f}, {size, size}, {0, 0}}; }

/// Paints `picture` (its rectangle already sized, its own image the rounded base) as a road
/// scene: a sky graded to the horizon, sun, hills, a road and a car, with the game's name on top.
/// Built from interface shapes, so it needs no file and draws on any renderer. `variant` picks
/// the palette. `cornerRadius` is the base's, in canvas units of the picture's `height`.
void PaintGeneratedPicture(Runtime& rt, SceneObject& picture, ui::Image& base, size_t variant, float height, float cornerRadius) {
  const Palette& p = kPalettes[variant % std::size(kPalettes)];
  const float corner = cornerRadius / height;  // the base's rounding, as a fraction of the height
  constexpr float kHorizon = 0.36f;
  base.color = p.skyTop;  // shows only in the rounded top strip, above the graded bands

  constexpr int kBands = 24;
  for (int i = 0; i < kBands; ++i) {
    const float y0 = Lerp(kHorizon, 1 - corner, static_cast<float>(i) / kBands);
    const float y1 = Lerp(kHorizon, 1 - corner, static_cast<float>(i + 1) / kBands) + 0.002f;  // no seams
    AddShape(rt, picture, "Sky", Span(0, y0, 1, y1), Mix(p.horizon, p.skyTop, (static_cast<float>(i) + 0.5f) / kBands));
  }
  AddShape(rt, picture, "Sun", Dot(0.8f, 0.72f, 86), p.sun, 43);
  AddShape(rt, picture, "Hill", Dot(0.18f, kHorizon, 250), p.hills, 125);
  AddShape(rt, picture, "Hill", Dot(0.62f, kHorizon, 200), Mix(p.hills, p.ground, 0.4f), 100);
  // The ground keeps the base's rounded lower corners; a square strip hides its rounded top.
  AddShape(rt, picture, "Ground", Span(0, 0, 1, kHorizon), p.ground, cornerRadius);
  AddShape(rt, picture, "Ground", Span(0, corner, 1, kHorizon), p.ground);
  AddShape(rt, picture, "Road", Span(0, 0.09f, 1, 0.27f), Color{0.16f, 0.16f, 0.18f, 1});
  for (int i = 0; i < 6; ++i) {
    const float x = 0.03f + 0.17f * static_cast<float>(i);
    AddShape(rt, picture, "Lane", Span(x, 0.172f, x + 0.08f, 0.188f), Color{0.92f, 0.92f, 0.86f, 1});
  }

  // The car: body, cabin, windows, lights and wheels in a box standing on the road.
  SceneObject& car = AddChild(rt, picture, "Car", {{0.45f, 0.2f}, {0.45f, 0.2f}, {0.5f, 0}, {330, 150}, {0, 0}});
  const Color glass = Mix(p.skyTop, Color{0.75f, 0.85f, 0.95f, 1}, 0.55f);
  AddShape(rt, car, "Cabin", Span(0.22f, 0.45f, 0.72f, 0.97f), Mix(p.car, Color::Black(), 0.12f), 28);
  AddShape(rt, car, "Window", Span(0.27f, 0.58f, 0.46f, 0.88f), glass, 10);
  AddShape(rt, car, "Window", Span(0.49f, 0.58f, 0.67f, 0.88f), glass, 10);
  AddShape(rt, car, "Body", Span(0, 0.18f, 1, 0.6f), p.car, 24);
  AddShape(rt, car, "Headlight", Span(0.935f, 0.4f, 0.99f, 0.5f), Color{1.0f, 0.97f, 0.72f, 1}, 4);
  AddShape(rt, car, "Taillight", Span(0.01f, 0.4f, 0.05f, 0.5f), Color{0.95f, 0.1f, 0.08f, 1}, 4);
  for (const float x : {0.22f, 0.78f}) {
    AddShape(rt, car, "Wheel", Dot(x, 0.2f, 78), Color{0.07f, 0.07f, 0.08f, 1}, 39);
    AddShape(rt, car, "Hub", Dot(x, 0.2f, 30), Color{0.72f, 0.73f, 0.76f, 1}, 15);
  }

  SceneObject& name = AddChild(rt, picture, "Brand", {{0, 1}, {0, 1}, {0, 1}, {360, 48}, {26, -22}});
  auto& text = AddText(name, "ZEV DRIVE", 34, 0, true);
  text.color = Color{1, 1, 1, 0.95f};
}

void SetShown(const Ref<SceneObject>& o, bool shown) {
  if (SceneObject* p = o.get()) p->SetActive(shown);
}
}  // namespace

// ---- configuration ---------------------------------------------------------------------------------

bool ReadNetworkConfig(const Json& section, NetworkConfig& config) {
  if (!section.is_object()) {
    log::Error("Game settings: adverts must be an object; keeping the built-in values");
    return false;
  }
  bool ok = true;
  auto bad = [&](const std::string& key, const char* what) {
    log::Error("Game settings: adverts." + key + " must be " + what + "; keeping the built-in value");
    ok = false;
  };
  auto number = [&](const std::string& key, const Json& v, float& target, double lo, double hi, const char* what) {
    if (!v.is_number() || !(v.get<double>() >= lo && v.get<double>() <= hi)) return bad(key, what);
    target = static_cast<float>(v.get<double>());
  };
  auto integer = [&](const std::string& key, const Json& v, int64_t lo, int64_t hi, const char* what, auto& target) {
    if (!v.is_number_integer() || (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(hi)) ||
        v.get<int64_t>() < lo || v.get<int64_t>() > hi)
      return bad(key, what);
    target = static_cast<std::remove_reference_t<decltype(target)>>(v.get<int64_t>());
  };
  constexpr double kLongest = 3600;  // a longer wait is surely a typo
  for (const auto& [key, v] : section.items()) {
    if (key == "loadSeconds") number(key, v, config.loadSeconds, 0, kLongest, "a number of seconds from 0 to 3600");
    else if (key == "fillRate") number(key, v, config.fillRate, 0, 1, "a number from 0 to 1");
    else if (key == "showFailureRate") number(key, v, config.showFailureRate, 0, 1, "a number from 0 to 1");
    else if (key == "interstitialSeconds") number(key, v, config.interstitialSeconds, 0, kLongest, "a number of seconds from 0 to 3600");
    else if (key == "rewardedSeconds") number(key, v, config.rewardedSeconds, 0, kLongest, "a number of seconds from 0 to 3600");
    else if (key == "rewardAmount") integer(key, v, 0, std::numeric_limits<int>::max(), "a whole number from 0", config.rewardAmount);
    else if (key == "rewardReports") integer(key, v, 0, 10, "a whole number from 0 to 10", config.rewardReports);
    else if (key == "seed") integer(key, v, 0, std::numeric_limits<uint32_t>::max(), "a whole number from 0 to 4294967295", config.seed);
    else if (key == "rewardType") {
      if (!v.is_string()) bad(key, "a text");
      else config.rewardType = v.get<std::string>();
    } else if (key == "houseAdverts") {
      std::vector<HouseAdvert> list;
      bool fits = v.is_array() && !v.empty();
      for (size_t i = 0; fits && i < v.size(); ++i) {
        const Json& e = v[i];
        fits = e.is_object() && e.contains("title") && e["title"].is_string() &&
               (!e.contains("picture") || e["picture"].is_string());
        if (fits) list.push_back({e["title"].get<std::string>(), e.value("picture", std::string())});
      }
      if (!fits) bad(key, "a non-empty list of {\"title\": text, \"picture\": resource path}");
      else config.houseAdverts = std::move(list);
    } else {
      log::Warning("Game settings: adverts." + key + " is not a setting of the advert network; ignored");
    }
  }
  return ok;
}

// ---- the network -----------------------------------------------------------------------------------

HouseNetwork::HouseNetwork(AdService& service) : service_(service) {}

void HouseNetwork::Configure(const NetworkConfig& config) {
  config_ = config;
  if (config_.houseAdverts.empty()) config_.houseAdverts.push_back({"Zev Drive", ""});
  random_ = service_.World().RandomStream(config_.seed);
  nextHouseAdvert_ = 0;
}

bool HouseNetwork::Chance(float rate) {
  // One draw per decision whatever the rate, so changing one rate does not shift the others.
  const double u = static_cast<double>(random_() >> 8) / static_cast<double>(1u << 24);
  return u < static_cast<double>(rate);
}

void HouseNetwork::Load(AdKind kind, const std::string& adUnitId,
                        std::function<void(std::shared_ptr<Advert>, std::string)> answer) {
  loads_.push_back({kind, adUnitId, clock_ + std::max(0.0f, config_.loadSeconds), std::move(answer)});
}

void HouseNetwork::Show(const std::shared_ptr<Advert>& advert) {
  std::weak_ptr<Advert> weak = advert;
  auto fail = [&](const char* why) {
    service_.Post([weak, why = std::string(why)] {
      if (std::shared_ptr<Advert> a = weak.lock(); a && !a->Destroyed()) a->OnAdFailedToShow.Emit(why);
    });
  };
  if (!showing_.expired()) return fail("Another advert is on screen");
  if (Chance(config_.showFailureRate)) return fail("The advert could not be shown");

  advert->state_ = Advert::State::OnScreen;
  showing_ = advert;
  watched_ = false;
  secondsLeft_ = advert->Kind() == AdKind::Rewarded ? config_.rewardedSeconds : config_.interstitialSeconds;
  shownInFrame_ = service_.World().Time().frameCount;
  BuildOverlay(*advert);
  service_.Showing(true);
  service_.Post([weak] {
    if (std::shared_ptr<Advert> a = weak.lock(); a && !a->Destroyed()) a->OnAdShown.Emit();
  });
  service_.Post([weak] {
    if (std::shared_ptr<Advert> a = weak.lock(); a && !a->Destroyed()) a->OnAdImpression.Emit();
  });
}

void HouseNetwork::Frame(float realSeconds) {
  clock_ += std::max(0.0f, realSeconds);

  // Answer the loads that are due, in the order they started.
  std::vector<PendingLoad> due;
  auto split = std::stable_partition(loads_.begin(), loads_.end(), [&](const PendingLoad& l) { return l.due > clock_; });
  std::move(split, loads_.end(), std::back_inserter(due));
  loads_.erase(split, loads_.end());
  for (PendingLoad& l : due) {
    std::shared_ptr<Advert> advert;
    if (Chance(config_.fillRate)) {
      advert = service_.MakeAdvert(l.kind, l.adUnitId);
      const HouseAdvert& house = config_.houseAdverts[nextHouseAdvert_++ % config_.houseAdverts.size()];
      advert->title_ = house.title;
      advert->picture_ = house.picture;
    }
    service_.Post([answer = std::move(l.answer), advert] { answer(advert, advert ? std::string() : "No fill"); });
  }

  if (!overlay_ && showing_.expired()) return;
  std::shared_ptr<Advert> shown = showing_.lock();
  if (!shown) {  // its holder let it go without destroying it
    RemoveOverlay();
    return;
  }
  if (!overlay_) {  // something else took the overlay down: the player no longer sees the advert
    Close();
    return;
  }
  // The device's back key does what the button on screen does: Skip while a rewarded advert counts
  // down, Close once the countdown is over, nothing while an interstitial still counts down. The
  // press that put the advert up (a back press that opened it) is not one the player made at it.
  Runtime& rt = service_.World();
  const bool back = shownInFrame_ != rt.Time().frameCount && rt.Single<Controls>().Pressed(rt.Single<Input>(), Action::MenuBack);
  if (!watched_) {
    secondsLeft_ -= std::max(0.0f, realSeconds);
    if (secondsLeft_ > 0) {
      if (auto* t = countdown_ ? countdown_->Get<ui::Text>() : nullptr) t->text = CountdownText(shown->Kind(), secondsLeft_);
    } else {
      CountdownEnded();
    }
  }
  const bool buttonShown = (closeButton_ && closeButton_->ActiveSelf()) || (skipButton_ && skipButton_->ActiveSelf());
  if (back && buttonShown) Close();
}

void HouseNetwork::CountdownEnded() {
  std::shared_ptr<Advert> shown = showing_.lock();
  if (!shown) return;
  watched_ = true;
  secondsLeft_ = 0;
  if (shown->Kind() == AdKind::Rewarded) {
    std::weak_ptr<Advert> weak = shown;
    const Reward reward{config_.rewardAmount, config_.rewardType};
    for (int i = 0; i < config_.rewardReports; ++i)
      service_.Post([weak, reward] {
        if (std::shared_ptr<Advert> a = weak.lock(); a && !a->Destroyed()) static_cast<RewardedAd&>(*a).OnRewarded.Emit(reward);
      });
  }
  if (auto* t = countdown_ ? countdown_->Get<ui::Text>() : nullptr)
    t->text = shown->Kind() == AdKind::Rewarded ? "Reward earned" : "";
  SetShown(skipButton_, false);
  SetShown(closeButton_, true);
}

bool HouseNetwork::CloseShowing() {
  if (showing_.expired()) return false;
  Close();
  return true;
}

void HouseNetwork::Close() {
  std::shared_ptr<Advert> shown = showing_.lock();
  if (!shown) return;
  shown->state_ = Advert::State::Done;
  showing_.reset();
  RemoveOverlay();
  std::weak_ptr<Advert> weak = shown;
  service_.Post([weak] {
    if (std::shared_ptr<Advert> a = weak.lock(); a && !a->Destroyed()) a->OnAdDismissed.Emit();
  });
}

void HouseNetwork::TakeDown(Advert& advert) {
  if (!showing_.expired() && showing_.lock().get() != &advert) return;
  showing_.reset();
  RemoveOverlay();
}

void HouseNetwork::RemoveOverlay() {
  if (SceneObject* o = overlay_.get()) service_.World().Destroy(o);
  overlay_.reset();
  countdown_.reset();
  closeButton_.reset();
  skipButton_.reset();
  overlayHandlers_.Clear();
  service_.Showing(false);
}

void HouseNetwork::BuildOverlay(const Advert& advert) {
  Runtime& rt = service_.World();
  SceneObject& root = rt.CreateObject("AdvertOverlay");
  root.SetActive(false);  // the widgets enable once they are filled in
  rt.KeepAcrossScenes(root);
  root.Add<ui::Canvas>().sortOrder = kOverlaySortOrder;
  root.Add<ui::CanvasGroup>();  // interactable and blocking: nothing underneath takes a press

  SceneObject& backdrop = AddChild(rt, root, "Backdrop", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  backdrop.Add<ui::Image>().color = Color{0.04f, 0.05f, 0.08f, 0.97f};

  const int64_t id = advert.Id();
  // Listeners act only on the advert they were made for: a click can still reach an overlay that
  // is on its way out while the next advert goes up.
  auto forThis = [this, id](void (HouseNetwork::*act)()) {
    return [this, id, act] {
      if (std::shared_ptr<Advert> a = showing_.lock(); a && a->Id() == id) (this->*act)();
    };
  };
  auto clicked = [this, id] {
    std::shared_ptr<Advert> a = showing_.lock();
    if (!a || a->Id() != id) return;
    std::weak_ptr<Advert> weak = a;
    service_.Post([weak] {
      if (std::shared_ptr<Advert> s = weak.lock(); s && !s->Destroyed()) s->OnAdClicked.Emit();
    });
  };

  constexpr float kPictureWidth = 720, kPictureHeight = 405, kPictureCorner = 16;
  SceneObject& picture =
      AddChild(rt, root, "Picture", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {kPictureWidth, kPictureHeight}, {0, 50}});
  auto& image = picture.Add<ui::Image>();
  image.sprite = advert.Picture();
  image.color = Color::White();
  image.cornerRadius = kPictureCorner;
  overlayHandlers_ += picture.Add<ui::Button>().onClick.Connect([clicked](const Json&) { clicked(); });
  if (advert.Picture().empty()) {
    // No picture in the content: paint one, each house advert of the list in its own colours.
    const auto& list = config_.houseAdverts;
    const auto at = std::find_if(list.begin(), list.end(), [&](const HouseAdvert& h) { return h.title == advert.Title(); });
    const size_t variant = at != list.end() ? static_cast<size_t>(at - list.begin()) : static_cast<size_t>(advert.Id());
    PaintGeneratedPicture(rt, picture, image, variant, kPictureHeight, kPictureCorner);
  }

  SceneObject& title = AddChild(rt, root, "Title", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {1000, 64}, {0, -205}});
  AddText(title, advert.Title(), 40, 4, true);

  SceneObject& countdown = AddChild(rt, root, "Countdown", {{1, 1}, {1, 1}, {1, 1}, {320, 48}, {-200, -32}});
  AddText(countdown, CountdownText(advert.Kind(), secondsLeft_), 28, 5);
  countdown_ = countdown;

  SceneObject& close = AddButton(rt, root, "Close", "Close", {{1, 1}, {1, 1}, {1, 1}, {160, 64}, {-24, -24}},
                                 Color{0.9f, 0.9f, 0.92f, 1}, forThis(&HouseNetwork::Close), overlayHandlers_);
  if (auto* label = close.FindChild("Label")) label->Get<ui::Text>()->color = Color::Black();
  close.SetActive(false);  // until the countdown ends
  closeButton_ = close;

  if (advert.Kind() == AdKind::Rewarded) {
    SceneObject& skip = AddButton(rt, root, "Skip", "Skip", {{0, 1}, {0, 1}, {0, 1}, {160, 64}, {24, -24}},
                                  Color{0.3f, 0.3f, 0.34f, 1}, forThis(&HouseNetwork::Close), overlayHandlers_);
    skipButton_ = skip;
  }

  overlay_ = root;
  root.SetActive(true);
}

}  // namespace eng::adverts
