// The player's wallet: a balance signed with a salted digest so edits outside the game are caught.
#pragma once

#include <cstdint>
#include <string>

#include "engine/audio.h"
#include "engine/scene_object.h"

class PlayerMoney : public eng::Component {
  ENG_TYPE(PlayerMoney, eng::Component)

  bool withSound = false;               // plays the coin sound when AddMoney asks for it
  int32_t money = 0;                    // the balance; 0 until loaded
  std::string clickSound = "coin_bay";  // resource path of the coin sound

  int32_t GetMoney() const { return money; }
  /// balance += amount (negative allowed; held at the 32-bit limits rather than wrapping), stored at once.
  void AddMoney(int32_t _money, bool sound);

  void OnStart() override;
  static void Describe(eng::TypeBuilder<PlayerMoney>& t);

private:
  void LoadMoney();
  void SaveMoney();
  eng::Ref<eng::AudioSource> coin_;
};
