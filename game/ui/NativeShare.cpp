// Screenshots to keep and to share, and the F12 key that takes them.
#include "ui/NativeShare.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <set>

#include "engine/controls.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/platform.h"
#include "engine/reflect_codec.h"
#include "engine/render.h"
#include "engine/runtime.h"
#include "engine/ui.h"

namespace fs = std::filesystem;

namespace {
/// Captures asked for and not yet written, by path, across every NativeShare of the runtime: two
/// asked in the same second (a double press, F12 beside the share button) get different names.
struct PendingCaptures {
  // Capture adds a path before it asks for the picture and its callback removes it, whether or not
  // the write succeeded.
  std::set<std::string> paths;
};
}  // namespace

void NativeShare::Describe(eng::TypeBuilder<NativeShare>& t) {
  t.Field("ScreenshotName", &NativeShare::ScreenshotName).Field("messageFormat", &NativeShare::messageFormat);
  t.Field("addMarketLink", &NativeShare::addMarketLink).Field("url", &NativeShare::url);
  t.Field("subject", &NativeShare::subject).Field("chooserTitle", &NativeShare::chooserTitle);
  t.Field("popup", &NativeShare::popup).Field("popupText", &NativeShare::popupText);
  t.Field("floatingMessage", &NativeShare::floatingMessage).Field("hideWhileCapturing", &NativeShare::hideWhileCapturing);
  t.Method("Share", static_cast<void (NativeShare::*)()>(&NativeShare::Share));
  t.Method("SaveScreenShot", &NativeShare::SaveScreenShot);
}

// Replaces every "{0}" in one pass over `format`. The search resumes after the slot in the format,
// not in the output, so a product name that itself contains "{0}" is copied as it is and cannot
// loop.
std::string NativeShare::FormatMessage(const std::string& format, const std::string& productName) {
  static const std::string kSlot = "{0}";
  std::string out;
  size_t from = 0;
  for (size_t at = format.find(kSlot); at != std::string::npos; at = format.find(kSlot, from)) {
    out.append(format, from, at - from).append(productName);
    from = at + kSlot.size();
  }
  // The rest after the last slot; a format without a slot comes back whole.
  return out.append(format, from, std::string::npos);
}

std::string NativeShare::MessageFor(const std::string& shareText, bool addMarketLink, const std::string& url) {
  return addMarketLink ? shareText + "\n" + url : shareText;
}

// Local time to the second, so two calls within one second give the same name; NextPicturePath
// tells them apart. With a four-digit year the name is 28 characters, well inside the buffer.
std::string NativeShare::PictureName(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char name[48];
  std::strftime(name, sizeof name, "zevdrive-%Y%m%d-%H%M%S.png", &local);
  return name;
}

// Only picks a free name and does not reserve it: Capture does that by adding it to the pending
// set, so call Capture with the result before asking for another path. Empty when there is no
// folder, which callers must check.
std::string NativeShare::NextPicturePath() const {
  const std::string folder = eng::platform::Sharing().CaptureFolder();
  if (folder.empty()) {
    eng::log::Error("NativeShare: no folder to keep screenshots in");
    return {};
  }
  const std::string name = PictureName(std::time(nullptr));
  // Drops the four characters of ".png" so the counter can go before the extension.
  const std::string stem = name.substr(0, name.size() - 4);
  std::error_code ec;
  std::string path = folder + "/" + name;
  const std::set<std::string>& pending = World().Single<PendingCaptures>().paths;
  // A name is taken if the finished file exists, a ".part" file lies there, or a capture is still
  // pending with nothing on disk yet. The second picture of a second ends in "-2.png", the third
  // in "-3.png".
  for (int n = 2; fs::exists(path, ec) || fs::exists(path + ".part", ec) || pending.count(path); ++n)
    path = folder + "/" + stem + "-" + std::to_string(n) + ".png";
  return path;
}

// `done` runs after the file has its final name or has failed, and not at all if this component is
// gone by then.
void NativeShare::Capture(const std::string& path, std::function<void(bool)> done) {
  // Written under a temporary name and renamed when whole: whoever watches the folder, or takes
  // the file, never sees half a picture.
  const std::string part = path + ".part";
  // The callback can run after this component was destroyed, so it holds a reference it can test
  // instead of `this`.
  eng::Ref<NativeShare> self(*this);
  eng::Runtime* rt = &World();
  rt->Single<PendingCaptures>().paths.insert(path);
  // Only the first of overlapping captures saves the alpha; a second would read the 0 set here and
  // the group would stay invisible. With two running, hiding_ goes 1, 2, then 1, 0, and the alpha
  // returns at 0.
  if (eng::ui::CanvasGroup* g = hideWhileCapturing.get(); g && hiding_++ == 0) {
    hiddenAlpha_ = g->alpha;
    g->alpha = 0;
  }
  eng::CaptureScreenshot(*rt, part, [rt, self, path, part, done = std::move(done)](bool written) {
    // Comes before the test for a live component, so the name is released even when the scene has
    // gone.
    rt->Single<PendingCaptures>().paths.erase(path);
    std::error_code ec;
    if (written) {
      fs::rename(part, path, ec);
      if (ec) eng::log::Error("NativeShare: could not rename " + part + " to " + path + ": " + ec.message());
    }
    const bool ok = written && !ec;
    // `ok` is settled before this call reuses `ec`, so the result of the clean-up cannot change
    // what is reported.
    if (!ok) fs::remove(part, ec);
    NativeShare* me = self.get();
    if (!me) return;  // gone with its scene: the file stays, nobody is told
    // The group shows again once the last capture asked for while it was hidden is written.
    if (me->hiding_ > 0 && --me->hiding_ == 0)
      if (eng::ui::CanvasGroup* g = me->hideWhileCapturing.get()) g->alpha = me->hiddenAlpha_;
    // Set before `done`, so the callback already finds the new picture here.
    if (ok) me->lastPicture_ = path;
    done(ok);
  });
}

// The callback hears of success only; a failed capture does not call it.
void NativeShare::MakeScreenShot(const std::string& fileName, ScreenShotCaptureDelegate onScreenShotCaptured) {
  Capture(fileName, [cb = std::move(onScreenShotCaptured)](bool ok) {
    if (ok && cb) cb();
  });
}

void NativeShare::Share() { Share(FormatMessage(messageFormat, kProductName)); }

// Works in two stages: the picture is requested here and the sending waits for the callback. The
// text is fixed at the call, while url, subject and chooserTitle are read once the picture is
// ready.
void NativeShare::Share(const std::string& shareText) {
  const std::string path = NextPicturePath();
  if (path.empty()) {
    Tell("The screenshot could not be saved");
    return;
  }
  eng::Ref<NativeShare> self(*this);
  Capture(path, [self, shareText, path](bool ok) {
    NativeShare* me = self.get();
    if (!me) return;
    if (!ok) me->Tell("The screenshot could not be saved");
    else me->Share(shareText, path, me->url, me->subject, me->chooserTitle);
  });
}

void NativeShare::Share(const std::string& shareText, const std::string& imagePath, const std::string& link,
                        const std::string& /*subject*/, const std::string& title) {
  // The link goes out only as part of the text, and only with addMarketLink set.
  lastSent_ = MessageFor(shareText, addMarketLink, link);
  eng::platform::Sharing().Share({imagePath, lastSent_, title});
  Tell("Saved to " + imagePath);
}

void NativeShare::SaveScreenShot() {
  const std::string path = NextPicturePath();
  if (path.empty()) {
    Float("The screenshot could not be saved");
    return;
  }
  eng::Ref<NativeShare> self(*this);
  Capture(path, [self, path](bool ok) {
    if (NativeShare* me = self.get()) me->Float(ok ? "Screenshot saved to " + path : "The screenshot could not be saved");
  });
}

// The text is filled in before the popup is activated, so it never opens with the previous
// message. Without a popup the message goes to the log.
void NativeShare::Tell(const std::string& text) {
  if (eng::ui::Text* t = popupText.get()) t->text = text;
  if (eng::SceneObject* p = popup.get()) p->SetActive(true);
  else eng::log::Info("NativeShare: " + text);
}

// Shows the message on a fresh copy, leaving the template unchanged for the next one. The copy
// goes under the template's parent, so a template without one only logs.
void NativeShare::Float(const std::string& text) {
  eng::SceneObject* original = floatingMessage.get();
  if (!original || !original->Parent()) {
    eng::log::Info("NativeShare: " + text);
    return;
  }
  eng::SceneObject* copy = World().Clone(*original, original->Parent());
  if (!copy) return;
  if (eng::ui::Text* t = copy->Get<eng::ui::Text>()) t->text = text;
  copy->SetActive(true);
}

// ---- ScreenshotKey ------------------------------------------------------------------------------

void ScreenshotKey::Describe(eng::TypeBuilder<ScreenshotKey>&) {}

// Keeps a single key listener across scene changes: one already kept wins, and a newcomer destroys
// its whole object, including any NativeShare on it. The early return stops the newcomer from
// being kept too.
void ScreenshotKey::OnSetUp() {
  for (ScreenshotKey* other : World().FindAll<ScreenshotKey>(true))
    if (other != this && World().IsKept(other->Owner())) {
      World().Destroy(&Owner());
      return;
    }
  World().KeepAcrossScenes(Owner());
}

void ScreenshotKey::OnFrame() {
  eng::Runtime& rt = World();
  if (!rt.Single<eng::Controls>().Pressed(rt.Single<eng::Input>(), eng::Action::Screenshot)) return;
  // Looked up at each press, so a missing NativeShare is reported only when the key is used.
  if (NativeShare* share = Owner().Get<NativeShare>()) share->SaveScreenShot();
  else eng::log::Warning("ScreenshotKey on " + Owner().Path() + ": no NativeShare beside it");
}
