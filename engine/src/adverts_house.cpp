// The local network of house adverts: timed loads with a configured fill, and the full-screen overlay.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

#include "engine/adverts.h"
#include "engine/log.h"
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
SceneObject& AddButton(Runtime& rt, SceneObject& parent, const char* name, const char* label, const Box& b,
                       Color color, std::function<void()> action) {
  SceneObject& o = AddChild(rt, parent, name, b);
  auto& image = o.Add<ui::Image>();
  image.color = color;
  image.cornerRadius = 12;
  auto& button = o.Add<ui::Button>();
  button.onClick.AddListener([action = std::move(action)](const Json&) { action(); });
  SceneObject& text = AddChild(rt, o, "Label", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
  AddText(text, label, 28, 4, true);
  return o;
}

std::string CountdownText(AdKind kind, float secondsLeft) {
  const int whole = static_cast<int>(std::ceil(std::max(0.0f, secondsLeft)));
  return std::string(kind == AdKind::Rewarded ? "Reward in " : "Close in ") + std::to_string(whole);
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
  random_.seed(config_.seed);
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
      if (std::shared_ptr<Advert> a = weak.lock(); a && !a->Destroyed()) a->OnAdFailedToShow.Raise(why);
    });
  };
  if (!showing_.expired()) return fail("Another advert is on screen");
  if (Chance(config_.showFailureRate)) return fail("The advert could not be shown");

  advert->state_ = Advert::State::OnScreen;
  showing_ = advert;
  watched_ = false;
  secondsLeft_ = advert->Kind() == AdKind::Rewarded ? config_.rewardedSeconds : config_.interstitialSeconds;
  BuildOverlay(*advert);
  service_.Showing(true);
  service_.Post([weak] {
    if (std::shared_ptr<Advert> a = weak.lock(); a && !a->Destroyed()) a->OnAdShown.Raise();
  });
  service_.Post([weak] {
    if (std::shared_ptr<Advert> a = weak.lock(); a && !a->Destroyed()) a->OnAdImpression.Raise();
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
  if (watched_) return;
  secondsLeft_ -= std::max(0.0f, realSeconds);
  if (secondsLeft_ > 0) {
    if (auto* t = countdown_ ? countdown_->Get<ui::Text>() : nullptr) t->text = CountdownText(shown->Kind(), secondsLeft_);
    return;
  }
  CountdownEnded();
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
        if (std::shared_ptr<Advert> a = weak.lock(); a && !a->Destroyed()) static_cast<RewardedAd&>(*a).OnRewarded.Raise(reward);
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
    if (std::shared_ptr<Advert> a = weak.lock(); a && !a->Destroyed()) a->OnAdDismissed.Raise();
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
      if (std::shared_ptr<Advert> s = weak.lock(); s && !s->Destroyed()) s->OnAdClicked.Raise();
    });
  };

  SceneObject& picture = AddChild(rt, root, "Picture", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {720, 405}, {0, 50}});
  auto& image = picture.Add<ui::Image>();
  image.sprite = advert.Picture();
  image.color = advert.Picture().empty() ? Color{0.16f, 0.42f, 0.78f, 1} : Color::White();
  image.cornerRadius = 16;
  picture.Add<ui::Button>().onClick.AddListener([clicked](const Json&) { clicked(); });

  SceneObject& title = AddChild(rt, root, "Title", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {1000, 64}, {0, -205}});
  AddText(title, advert.Title(), 40, 4, true);

  SceneObject& countdown = AddChild(rt, root, "Countdown", {{1, 1}, {1, 1}, {1, 1}, {320, 48}, {-200, -32}});
  AddText(countdown, CountdownText(advert.Kind(), secondsLeft_), 28, 5);
  countdown_ = countdown;

  SceneObject& close = AddButton(rt, root, "Close", "Close", {{1, 1}, {1, 1}, {1, 1}, {160, 64}, {-24, -24}},
                                 Color{0.9f, 0.9f, 0.92f, 1}, forThis(&HouseNetwork::Close));
  if (auto* label = close.FindChild("Label")) label->Get<ui::Text>()->color = Color::Black();
  close.SetActive(false);  // until the countdown ends
  closeButton_ = close;

  if (advert.Kind() == AdKind::Rewarded) {
    SceneObject& skip = AddButton(rt, root, "Skip", "Skip", {{0, 1}, {0, 1}, {0, 1}, {160, 64}, {24, -24}},
                                  Color{0.3f, 0.3f, 0.34f, 1}, forThis(&HouseNetwork::Close));
    skipButton_ = skip;
  }

  overlay_ = root;
  root.SetActive(true);
}

}  // namespace eng::adverts
