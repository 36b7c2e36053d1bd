// The wallet: load, verify, change and re-sign the stored balance.
#include "core/PlayerMoney.h"

#include <algorithm>
#include <limits>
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
  // Held at the ends of the 32-bit range: a wrap would turn a debit at the lowest balance into a
  // fortune. The stored digest signs the decimal text of whatever balance results, so a held one
  // verifies as any other.
  const int64_t sum = int64_t{money} + int64_t{_money};
  money = static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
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
