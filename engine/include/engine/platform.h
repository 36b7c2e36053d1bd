/// What the game asks of the desktop around it: opening a web address or a folder, keeping the
/// screen awake, where the player's pictures go and how a picture is handed to other apps.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace eng::platform {

/// True for an http or https address with a host and no spaces or control characters.
bool IsWebAddress(std::string_view url);

/// Opens a web address in the desktop's browser, through the desktop's opener started directly
/// (no shell) with the address as its one argument. Anything but an http or https address is
/// refused with an error logged. Returns whether the opener was started.
bool OpenAddress(std::string_view url);

/// Replaces how addresses are opened (headless runs log them; tests record them). Null restores
/// the desktop opener.
void SetAddressOpener(std::function<bool(const std::string&)> opener);

/// The player's pictures folder, by the desktop's user directories: $XDG_PICTURES_DIR, else its
/// entry in $XDG_CONFIG_HOME/user-dirs.dirs (~/.config/user-dirs.dirs), else ~/Pictures when that
/// exists. Empty when there is none (an entry that names the home folder itself means none).
std::string PicturesFolder();

/// Opens a folder of this machine (an absolute path to an existing directory) in the desktop's
/// file manager, through the same opener as OpenAddress (started directly, no shell; replaced by
/// SetAddressOpener). Returns whether the opener was started.
bool OpenFolder(std::string_view path);

/// A picture written whole, and the words that go with it, for another app.
struct SharedPicture {
  std::string path;          // absolute path of a finished PNG file
  std::string text;          // the message
  std::string chooserTitle;  // the title of the platform's choice of app, where it shows one
};

/// How this platform shares pictures: where captures are kept, and the hand-over itself.
///
/// The desktop form (the one built here) keeps captures in the pictures folder's "ZevDrive"
/// folder (without a pictures folder, "screenshots" in the game's data folder beside the profile)
/// and shares by opening that folder in the file manager: the player takes the file from there.
///
/// The phone form is not built in this tree. It keeps captures in the app's own files folder
/// ("shots/" under the internal files directory, unreadable by other apps) and shares with a send
/// intent whose stream is a content address of the game's own file provider (authority
/// "<package>.shots", serving that folder alone), with read permission granted to the receiver for
/// that address only, type "image/png", the message as the text extra and a chooser titled
/// `chooserTitle`. A file:// address is never sent: current phones refuse it, and it would name
/// the file's place on the device.
class PictureSharing {
public:
  virtual ~PictureSharing() = default;
  /// The folder new captures go to (made when missing); empty when none can be had.
  virtual std::string CaptureFolder() = 0;
  /// Hands the picture over; false (logged) when nothing could take it.
  virtual bool Share(const SharedPicture& picture) = 0;
};

/// The installed sharing, the desktop form unless replaced.
PictureSharing& Sharing();
/// Replaces it (tests, another platform); null puts the desktop form back.
void SetSharing(std::unique_ptr<PictureSharing> sharing);

/// Whether the screen may sleep while the game runs (the device's own setting applies when true).
void SetScreenSleepAllowed(bool allowed);
bool ScreenSleepAllowed();

}  // namespace eng::platform
