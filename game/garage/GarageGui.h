// The small pieces around the garage controller: colour lockers opened by a rewarded advert and
// their offer, the scene object that unlocks a car, and the panel of prices, labels and money.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene_object.h"
#include "engine/ui.h"
#include "garage/GarageController2.h"

class PlayerMoney;
class MouseOrbitImproved;
namespace Zev {
class GestureDetector;
}

/// An overlay over one colour button that hides the colour until an advert unlocks it. Unlocks
/// are stored per colour number, not per car: number n opens on every car.
class Locker : public eng::Component {
  ENG_TYPE(Locker, eng::Component)
public:
  static constexpr const char* BODY_KEY = "ColorLocker_";
  static constexpr const char* WHEEL_KEY = "WheelColorLocker_";

  int32_t index_ = 0;  // the colour number it covers

  /// The stored entries of this locker's number (1 unlocked, absent or anything else locked).
  int32_t ColorLocker() const;
  void SetColorLocker(int32_t value) const;
  int32_t WheelColorLocker() const;
  void SetWheelColorLocker(int32_t value) const;
  /// Whether colour number `index` of that mode was unlocked by a locker.
  static bool IsUnlocked(GarageController2::PaintType type, int32_t index);

  /// Decides its visibility for the garage's colour mode: it stays only while still locked.
  void OnEnable() override;
  /// Opens the scene's unlock offer for this locker.
  void OnBtnLock();
  /// Stores the unlock for the current colour mode (nothing without a garage) and hides itself.
  void Unlock();
  static void Describe(eng::TypeBuilder<Locker>& t);
};

/// The unlock offer of the lockers: watch an advert, and the covered colour is committed on the
/// shown car and its locker opens.
class NewColorGarage : public eng::Component {
  ENG_TYPE(NewColorGarage, eng::Component)
public:
  std::vector<eng::Ref<eng::SceneObject>> lockers;  // the overlay objects
  eng::Ref<eng::SceneObject> dialog;                // the offer
  eng::Ref<eng::SceneObject> noad;                  // shown when no advert is ready
  eng::Ref<eng::Component> painter;                 // scene data; no operation reads it
  eng::Ref<Locker> myLocker;                        // the locker whose offer is open

  void ShowDialog(Locker* locker);
  /// The watch button: without an ads manager the colour is given at once; with no advert ready
  /// `noad` shows; otherwise the reward of a watched advert unlocks. A reward that arrives after
  /// this offer is gone does nothing.
  void Unlock();
  /// Commits the remembered locker's colour on the shown car and opens the locker.
  void RewardUnlock();
  /// The back button: the shown car's colour of the current mode returns to the committed one.
  void Return();
  /// Shows every overlay again, so each decides for the colour mode of this moment.
  void ResetLockers();
  static void Describe(eng::TypeBuilder<NewColorGarage>& t);
};

/// A scene object shown while a catalogue car is locked, which can unlock it.
class CarUnlockTrigger : public eng::Component {
  ENG_TYPE(CarUnlockTrigger, eng::Component)
public:
  std::string carId;
  bool showAnyway = false;  // stay visible whatever the car's state

  /// Stays enabled only while the car exists and is locked, or with showAnyway.
  void OnEnable() override;
  /// Makes the car available for good; the object's own visibility changes at its next enabling.
  void MakeCarAvailable();
  static void Describe(eng::TypeBuilder<CarUnlockTrigger>& t);
};

/// Labels, prices and the money text of a garage panel.
class GarageGUIController : public eng::Component {
  ENG_TYPE(GarageGUIController, eng::Component)
public:
  eng::Ref<eng::SceneObject> selectBtn, selectLbl, priceLbl, buyBtn, lockIcon;
  eng::Ref<eng::SceneObject> partPriceLbl, partBuyBtn, partInstalledLbl;
  eng::Ref<eng::SceneObject> dialogFreeCoins, dialogNoVideo;
  eng::Ref<eng::ui::Text> message, moneyTxt;
  std::string prefacePrice = "price : ";
  // Panels kept for scene wiring; no operation uses them.
  eng::Ref<eng::SceneObject> dialogBuying, dialogBuyingPart, dialogNoMoney, dialogShowVideo, dialogTimeRemain,
      dialogNoConnection;
  /// The wallet whose balance moneyTxt follows (optional).
  eng::Ref<PlayerMoney> wallet;

  void CarLocked(bool locked);
  void SetPrice(int32_t price);
  void CarSelected(bool selected);
  void DisabledAll();
  void ShowPartPrice(const std::string& price);
  void ShowInstalled();
  void ShowMessage(const std::string& msg);
  void ShowMoney(const std::string& text);
  /// Shows the text and flashes it in `clr` for one second of scaled time, then puts back the
  /// colour it had when the flash began.
  void ShowMoney(const std::string& text, eng::Color clr);
  void ShowDialogNoVideo();
  void ShowDialogFreeCoins();

  /// Follows the wallet's balance: shown at start and whenever it changes.
  void OnFrame() override;
  static void Describe(eng::TypeBuilder<GarageGUIController>& t);

private:
  eng::Routine ChangeColor(eng::Color clr);
  int64_t shownBalance_ = INT64_MIN;
};

/// The gesture area over the garage's view: a flick (a quick horizontal movement at the moment
/// the pointer lets go) pages the cars; a drag turns the orbit camera round the car and the wheel
/// or a pinch brings it nearer, while the pointer is over the area (never while it works a slider
/// or a swatch elsewhere on the screen).
class GarageSwipe : public eng::Component {
  ENG_TYPE(GarageSwipe, eng::Component)
public:
  eng::Ref<GarageController2> garage;
  eng::Ref<MouseOrbitImproved> orbit;  // optional
  float minFlick = 18;  // screen pixels moved in the last frame before letting go

  /// Pages for one swipe: leftwards shows the next car, rightwards the previous one.
  void OnSwipe(eng::Vec2 lastMove);
  void OnEnable() override;
  void OnDisable() override;
  void OnFrame() override;
  static void Describe(eng::TypeBuilder<GarageSwipe>& t);

private:
  eng::Subscription swipe_;
};
