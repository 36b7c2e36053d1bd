// The wallet: load, verify, change and re-sign the stored balance.
#include "core/PlayerMoney.h"

#include <optional>

#include "core/Utilities.h"
#include "engine/audio.h"
#include "engine/reflect_codec.h"
#include "engine/services.h"

void PlayerMoney::Describe(eng::TypeBuilder<PlayerMoney>& t) {
  t.Field("withSound", &PlayerMoney::withSound).Field("money", &PlayerMoney::money).Field("clickSound", &PlayerMoney::clickSound);
  t.Method("GetMoney", &PlayerMoney::GetMoney).Method("AddMoney", &PlayerMoney::AddMoney);
}

void PlayerMoney::OnStart() {
  if (withSound) {
    // Added without a clip, so enabling it plays nothing; then it waits to be asked.
    eng::AudioSource& coin = Owner().Add<eng::AudioSource>();
    coin.playOnAwake = false;
    coin.clip = clickSound;
    coin_ = &coin;
  }
  LoadMoney();
}

void PlayerMoney::AddMoney(int32_t _money, bool sound) {
  // Two's-complement wrap-around, done on unsigned values so it is defined behaviour.
  money = static_cast<int32_t>(static_cast<uint32_t>(money) + static_cast<uint32_t>(_money));
  SaveMoney();
  if (withSound && sound && coin_) coin_->Play();
}

void PlayerMoney::LoadMoney() {
  eng::SettingsStore& store = eng::services::Store();
  if (!store.Has("money")) return;  // a fresh install: nothing to verify, nothing written
  money = store.GetInt("money", 0);
  const std::string expected = Utilities::Md5Sum(std::to_string(money));
  std::optional<std::string> stored;
  if (store.Has(Utilities::moneyVerifyField)) stored = store.GetText(Utilities::moneyVerifyField);
  if (!stored || *stored != expected) {
    money = 0;
    SaveMoney();
  }
}

void PlayerMoney::SaveMoney() {
  eng::SettingsStore& store = eng::services::Store();
  store.SetInt("money", money);
  store.SetText(Utilities::moneyVerifyField, Utilities::Md5Sum(std::to_string(money)));
}
