// What the car's own parts ask of the driving session: the player's car (the instruments) and the
// siren power-up (the pick-up). The session in the flow folder implements it, so the vehicle
// folder reaches the session without including the flow folder.
#pragma once

namespace eng {
class Component;
class Runtime;
class SceneObject;
}  // namespace eng

class PlayerSession {
public:
  virtual ~PlayerSession() = default;
  /// The player's car; null until the session has spawned one.
  virtual eng::SceneObject* GetPlayerCar() const = 0;
  /// The siren power-up for `time` seconds of game time; 0 or less lasts until something ends it.
  virtual void SirenTaked(float time) = 0;

  /// The session among the components of the active object tagged "MAIN"; null when none.
  static PlayerSession* OnMain(const eng::Runtime& world);
  /// The first session on an active object of the scene; null when none.
  static PlayerSession* First(const eng::Runtime& world);
  /// The session as the component it is (for a weak reference to it); null for null.
  static eng::Component* AsComponent(PlayerSession* session);
  /// The session behind a weak reference; null once it is gone or when it is none.
  static PlayerSession* Of(eng::Component* component);
};
