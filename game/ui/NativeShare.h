// Screenshots the player keeps or shares: a capture written whole under the platform's capture
// folder, then handed to the platform's sharing (on a desktop, its folder opens).
#pragma once

#include <ctime>
#include <functional>
#include <string>

#include "engine/scene_object.h"

namespace eng::ui {
class CanvasGroup;
class Text;
}  // namespace eng::ui

/// The share button's component (the pause menu's SHARE) and the F12 picture (ScreenshotKey).
///
/// Captures go to eng::platform::Sharing().CaptureFolder() as "zevdrive-YYYYMMDD-HHMMSS.png"
/// (local time; "-2", "-3"… when that name is taken), so no earlier picture is replaced. Each is
/// written under a temporary name and renamed when complete, and nothing is handed over before
/// that: the sending runs from the capture's callback.
class NativeShare : public eng::Component {
  ENG_TYPE(NativeShare, eng::Component)
public:
  /// Called once a capture has been written whole.
  using ScreenShotCaptureDelegate = std::function<void()>;

  /// The phone form's one capture file in the app's own folder; the desktop form names each
  /// capture by its time instead.
  std::string ScreenshotName = "screenshot.png";
  std::string messageFormat = "Share message";  // "{0}" becomes the game's name
  bool addMarketLink = false;                   // the message gets "\n" + url
  std::string url;
  std::string subject;                          // not sent
  std::string chooserTitle = "Share with...";
  /// Told where the picture went: `popup` is shown with "Saved to <path>" in `popupText`.
  eng::Ref<eng::SceneObject> popup;
  eng::Ref<eng::ui::Text> popupText;
  /// An inactive text object with FloatingMessages or ExpandingMessages: a copy of it says where an
  /// F12 picture went, then removes itself.
  eng::Ref<eng::SceneObject> floatingMessage;
  /// Made see-through for the capture's frame (the pause menu, so the picture shows the game).
  eng::Ref<eng::ui::CanvasGroup> hideWhileCapturing;

  static constexpr const char* kProductName = "Zev Drive";

  /// `format` with each literal "{0}" replaced by `productName`; every other character (a lone
  /// brace included) stays as it is.
  static std::string FormatMessage(const std::string& format, const std::string& productName);
  /// The text sent: `shareText`, with "\n" + `url` after it when `addMarketLink`.
  static std::string MessageFor(const std::string& shareText, bool addMarketLink, const std::string& url);
  /// "zevdrive-YYYYMMDD-HHMMSS.png" for the local time `when`.
  static std::string PictureName(std::time_t when);

  /// The share button: Share(messageFormat with the game's name).
  void Share();
  /// Captures the screen at the end of this frame and, once the file is complete, sends it.
  void Share(const std::string& shareText);
  /// Sends a written picture: the message, then the platform's hand-over, then the pop-up.
  void Share(const std::string& shareText, const std::string& imagePath, const std::string& url,
             const std::string& subject, const std::string& chooserTitle);
  /// Captures the screen to `fileName` (a path) at the end of this frame, written whole before
  /// `onScreenShotCaptured` runs; a capture that fails is logged and the call never comes.
  void MakeScreenShot(const std::string& fileName, ScreenShotCaptureDelegate onScreenShotCaptured);
  /// F12: a capture kept in the capture folder, told by a copy of floatingMessage.
  void SaveScreenShot();

  /// The last picture written whole (empty before the first).
  const std::string& LastPicture() const { return lastPicture_; }
  /// The text of the last message sent.
  const std::string& LastSentText() const { return lastSent_; }

  static void Describe(eng::TypeBuilder<NativeShare>& t);

private:
  /// A free path for a new capture, empty (logged) when there is no capture folder.
  std::string NextPicturePath() const;
  void Capture(const std::string& path, std::function<void(bool written)> done);
  void Tell(const std::string& text);
  void Float(const std::string& text);
  std::string lastPicture_, lastSent_;
  float hiddenAlpha_ = 1;  // hideWhileCapturing's alpha before the captures hid it
  int hiding_ = 0;         // captures asked for while it is hidden, not yet written
};

/// On the kept object of the game's screenshots: the screenshot action (F12) saves a picture
/// through the NativeShare beside it, in every scene. The first one kept lives for the whole run;
/// later copies (another start-up) remove themselves.
class ScreenshotKey : public eng::Component {
  ENG_TYPE(ScreenshotKey, eng::Component)
public:
  void OnSetUp() override;
  void OnFrame() override;
  static void Describe(eng::TypeBuilder<ScreenshotKey>& t);
};
