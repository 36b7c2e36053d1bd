// Fixed names shared across the game: scene names, settings keys, tags and the pause time scale.
#pragma once

struct EConstants {
  static constexpr const char* INIT_SCENE = "Init";
  static constexpr const char* MENU_SCENE = "Menu";
  static constexpr const char* LOAD_SCENE = "Preview";
  static constexpr const char* SCENE_TO_LOAD_PREF = "Level";
  static constexpr const char* VERSION_CODE_PREF = "VersionCode";
  static constexpr const char* CAR_COLOR_PREF = "CarColor";
  static constexpr const char* COLOR_STATE_PREF = "ColorState_";
  static constexpr const char* CAR_DAMAGE_PREF = "CarDamage";
  static constexpr const char* TRANSMISSION_PREF = "Transmission";
  static constexpr const char* CONTROL_TYPE_PREF = "ControlType";
  static constexpr const char* SHADOWS_PREF = "Shadows";
  static constexpr const char* HANDS_PREF = "HandsVisible";
  static constexpr const char* PLAYER_TAG = "Player";
  static constexpr const char* PLAYER_CAR_TAG = "Car";
  static constexpr const char* MAIN_TAG = "MAIN";
  /// The global time scale while paused: nearly zero, so time-scaled waits still end eventually.
  static constexpr float FREEZE_TIME = 1e-9f;
};
