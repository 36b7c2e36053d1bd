// The game's type registrations: scene files and the automation console can only name these.
#include "arcade/ArcadeRoad.h"
#include "GameTypes.h"

#include "ads/AdsManager.h"
#include "ads/DialogHolder.h"
#include "ads/DailyBonus.h"
#include "ads/TimedPopup.h"
#include "ads/YandexAdsBase.h"
#include "core/ContentSettings.h"
#include "core/ExtendedPrefs.h"
#include "core/HashedKey.h"
#include "core/PlayerInfo.h"
#include "core/PlayerMoney.h"
#include "core/Utilities.h"
#include "engine/engine_types.h"
#include "engine/reflect_codec.h"
#include "engine/render.h"
#include "engine/runtime.h"
#include "flow/DialogStack.h"
#include "flow/GameController3.h"
#include "flow/GuiController3.h"
#include "flow/RearMirror.h"
#include "flow/MenuControllers.h"
#include "flow/SceneFlow.h"
#include "flow/TouchControls.h"
#include "flow/DesktopSession.h"
#include "settings/PlayerSettings.h"
#include "flow/SettingsScreen.h"
#include "replay/PhotoMode.h"
#include "replay/ReplayDrive.h"
#include "garage/CarAppearance.h"
#include "garage/CarNumber.h"
#include "garage/CarTuningController.h"
#include "garage/PartsScreen.h"
#include "garage/DailyColor.h"
#include "garage/GarageController2.h"
#include "garage/GarageGui.h"
#include "garage/PartEffects.h"
#include "garage/PartsTuning.h"
#include "missions/Checkpoints.h"
#include "paint/BrushPaint.h"
#include "paint/PaintController.h"
#include "missions/EventRelays.h"
#include "missions/FreightMissionController.h"
#include "ui/UiTypes.h"
#include "missions/Mission.h"
#include "missions/MissionParts.h"
#include "missions/RaceSession.h"
#include "missions/StopIntruderMission.h"
#include "missions/TupleMissionController.h"
#include "vehicle/AIDriver.h"
#include "vehicle/CarController.h"
#include "vehicle/TyreSmoke.h"
#include "vehicle/CarLights.h"
#include "vehicle/ControlSettings.h"
#include "vehicle/Gasoline.h"
#include "vehicle/Hazards.h"
#include "vehicle/HornSiren.h"
#include "vehicle/Instruments.h"
#include "world/RoadNetwork.h"
#include "vehicle/SteeringWheel.h"
#include "vehicle/VehicleCamera.h"
#include "world/EnvironmentTypes.h"
#include "world/CameraTypes.h"
#include "world/Billboard.h"
#include "world/DayTimeCycle.h"
#include "world/Minimap.h"
#include "world/MinimapMarker.h"
#include "world/RoadNetwork.h"

namespace {

// Static operations the console reaches by class and name. Overloads differ in arity.
namespace prefs {
// These wrappers give each operation one plain function with a fixed signature, so RegisterStatics
// can take its address without a cast. An overloaded static such as ExtendedPrefs::GetBool has no
// single address to take. Arguments are held by value, so a wrapper owns them for the length of
// the call.
bool SetBool(std::string key, bool v) { return ExtendedPrefs::SetBool(key, v); }
// The digit counts the arguments. The two GetBool forms need different C++ names here, but
// RegisterStatics puts both under the one name GetBool, where the argument count tells them apart.
bool GetBool1(std::string key) { return ExtendedPrefs::GetBool(key); }
bool GetBool2(std::string key, bool def) { return ExtendedPrefs::GetBool(key, def); }
// The only setter in this group that returns nothing. The others pass back the bool they get from
// ExtendedPrefs, so a caller can't test the outcome of this one in the same way.
void SetLong(std::string key, int64_t v) { ExtendedPrefs::SetLong(key, v); }
int64_t GetLong1(std::string key) { return ExtendedPrefs::GetLong(key); }
// The default has to be passed explicitly, since a function pointer carries no default arguments.
// That is why the short and long forms are separate wrappers.
int64_t GetLong2(std::string key, int64_t def) { return ExtendedPrefs::GetLong(key, def); }
bool SetVector3(std::string key, eng::Vec3 v) { return ExtendedPrefs::SetVector3(key, v); }
eng::Vec3 GetVector3(std::string key) { return ExtendedPrefs::GetVector3(key); }
bool SetColor(std::string key, eng::Color v) { return ExtendedPrefs::SetColor(key, v); }
eng::Color GetColor(std::string key) { return ExtendedPrefs::GetColor(key); }
bool SetIntArray(std::string key, std::vector<int32_t> v) { return ExtendedPrefs::SetIntArray(key, v); }
std::vector<int32_t> GetIntArray(std::string key) { return ExtendedPrefs::GetIntArray(key); }
bool SetFloatArray(std::string key, std::vector<float> v) { return ExtendedPrefs::SetFloatArray(key, v); }
std::vector<float> GetFloatArray(std::string key) { return ExtendedPrefs::GetFloatArray(key); }
bool SetStringArray(std::string key, std::vector<std::string> v) { return ExtendedPrefs::SetStringArray(key, v); }
std::vector<std::string> GetStringArray(std::string key) { return ExtendedPrefs::GetStringArray(key); }
bool SetBoolArray(std::string key, std::vector<bool> v) { return ExtendedPrefs::SetBoolArray(key, v); }
std::vector<bool> GetBoolArray(std::string key) { return ExtendedPrefs::GetBoolArray(key); }
void ShowArrayType(std::string key) { ExtendedPrefs::ShowArrayType(key); }
}  // namespace prefs

namespace player_settings {
float Get(std::string key) { return PlayerSettings::Get(key); }
bool Set(std::string key, float value) { return PlayerSettings::Set(key, value); }
// Looks up the setting's spec first, because the formatter needs the spec as well as the current
// value. A key with no spec gives an empty string, and its value is then never read.
std::string Shown(std::string key) {
  const SettingSpec* s = PlayerSettings::Find(key);
  return s ? PlayerSettings::Shown(*s, PlayerSettings::Get(key)) : std::string();
}
}  // namespace player_settings

namespace info {
std::string Nickname() { return PlayerInfo::Nickname(); }
void SetNickname(std::string v) { PlayerInfo::SetNickname(v); }
// The optional keeps "no current car" apart from a car with some id. SetCurrentCar takes a plain
// string, so the absent state can't be passed back through it.
std::optional<std::string> CurrentCar() { return PlayerInfo::CurrentCar(); }
void SetCurrentCar(std::string v) { PlayerInfo::SetCurrentCar(v); }
int64_t FirstLaunchDate() { return PlayerInfo::FirstLaunchDate(); }
void SetFirstLaunchDate(int64_t v) { PlayerInfo::SetFirstLaunchDate(v); }
int32_t Version() { return PlayerInfo::Version(); }
void Update(int32_t v) { PlayerInfo::Update(v); }
void Clear() { PlayerInfo::Clear(); }
// Reward state is addressed by car id and color together. The four reward wrappers take that pair
// first and in this order, with the new value last in the setters.
bool IsRewardRecieved(std::string car, int32_t color) { return PlayerInfo::IsRewardRecieved(car, color); }
void SetRewardRecieved(std::string car, int32_t color, bool v) { PlayerInfo::SetRewardRecieved(car, color, v); }
// Passes the 64-bit value through unchanged. Keep int64_t here and in SetLastRewardTime, as a
// 32-bit type on either side would cut large values.
int64_t GetLastTimedRewardTime(std::string car, int32_t color) { return PlayerInfo::GetLastTimedRewardTime(car, color); }
void SetLastRewardTime(std::string car, int32_t color, int64_t v) { PlayerInfo::SetLastRewardTime(car, color, v); }
bool IsAdmin() { return PlayerInfo::IsAdmin(); }
void SetIsAdmin(bool v) { PlayerInfo::SetIsAdmin(v); }
}  // namespace info

namespace util {
std::string Md5Sum(std::string s) { return Utilities::Md5Sum(s); }
// The mask comes first and the layer second. Both are int32_t, so swapped arguments still compile
// and still match the registered signature.
bool IsMaskContainsLayer(int32_t mask, int32_t layer) { return Utilities::IsMaskContainsLayer(mask, layer); }
// The name must differ from HashedKey. A function of that name in this namespace would hide the
// outer one, and the call in the body would then refer to itself.
std::string HashedKeyOf(std::string s) { return HashedKey(s); }
}  // namespace util

namespace content {
// Returns a copy of the car's state, so changing the result leaves the settings alone; use
// SetAvailable for that. The result is empty both when no ContentSettings instance exists and when
// the id is unknown, and the caller can't tell these two cases apart.
std::optional<ContentSettings::CarState> FindCarById(std::string id) {
  const ContentSettings* c = ContentSettings::Instance();
  const ContentSettings::CarState* s = c ? c->FindCarById(id) : nullptr;
  return s ? std::optional<ContentSettings::CarState>(*s) : std::nullopt;
}
// Lists the ids in the order of the cars container. Without a ContentSettings instance the list is
// empty, the same answer as for an instance that holds no cars.
std::vector<std::string> CarIds() {
  std::vector<std::string> out;
  if (const ContentSettings* c = ContentSettings::Instance())
    for (const auto& car : c->cars) out.push_back(car.id);
  return out;
}
// Has three outcomes: true, false, or nothing when the settings or the car can't be found. Test
// for a value first, since an empty result does not mean the car is locked.
std::optional<bool> IsAvailable(std::string id) {
  const ContentSettings* c = ContentSettings::Instance();
  const ContentSettings::CarState* s = c ? c->FindCarById(id) : nullptr;
  return s ? std::optional<bool>(s->Available()) : std::nullopt;
}
// The result says whether the car was found, not what its availability now is. SetAvailable("x",
// false) returns true if car x exists, and false with nothing changed if it doesn't.
bool SetAvailable(std::string id, bool v) {
  const ContentSettings* c = ContentSettings::Instance();
  const ContentSettings::CarState* s = c ? c->FindCarById(id) : nullptr;
  // The pointer is to const, so this call works only while CarState::SetAvailable stays a const
  // method.
  if (s) s->SetAvailable(v);
  return s != nullptr;
}
}  // namespace content

namespace handover {
// Picks the stored C++ type from the JSON type of the value: 3 goes in as int32_t, 3.5 as float,
// true as bool and "3" as a string. Null, arrays and objects match no branch, so the call ends
// without storing anything or reporting it.
void Put(std::string key, eng::Json v) {
  SceneTransaction& t = SceneTransaction::Instance();
  // The order of the tests matters. The game type key must come before the general integer case,
  // or its number would be stored as a plain int32_t and not as GameType. Integers in turn must
  // come before is_number, which is true for them too and would turn 3 into a float. The cast
  // doesn't check the range, so the caller must pass a number that GameType defines. A string
  // under this key is stored as a string.
  if (key == SceneTransaction::GAME_TYPE_TAG && v.is_number_integer()) t.Put(key, static_cast<GameType>(v.get<int32_t>()));
  else if (v.is_number_integer()) t.Put(key, v.get<int32_t>());
  else if (v.is_number()) t.Put(key, v.get<float>());
  else if (v.is_boolean()) t.Put(key, v.get<bool>());
  else if (v.is_string()) t.Put(key, v.get<std::string>());
}
// The getters hand def on to SceneTransaction. When a stored value may equal the default, ask
// ContainsKey to learn whether the key is there.
int32_t GetInt(std::string key, int32_t def) { return SceneTransaction::Instance().GetInt(key, def); }
std::string GetString(std::string key, std::string def) { return SceneTransaction::Instance().GetString(key, def); }
float GetFloat(std::string key, float def) { return SceneTransaction::Instance().GetFloat(key, def); }
// Reads through the typed Get, matching the GameType that Put stores under GAME_TYPE_TAG. The two
// must keep using the same type.
GameType GetGameType(std::string key, GameType def) { return SceneTransaction::Instance().Get<GameType>(key, def); }
bool ContainsKey(std::string key) { return SceneTransaction::Instance().ContainsKey(key); }
bool Remove(std::string key) { return SceneTransaction::Instance().Remove(key); }
void Clear() { SceneTransaction::Instance().Clear(); }
}  // namespace handover

namespace loader {
void LoadScene(int32_t index, bool usePreloader, bool async) { Zev::SceneLoader::LoadScene(index, usePreloader, async); }
// Builds a JSON object with two keys from the current fields of the storage. It is a snapshot:
// later scene loads don't alter a result already returned, and editing the result doesn't reach
// the loader.
eng::Json Storage() {
  auto s = Zev::SceneLoader::Storage::Instance();
  return {{"sceneIndex", s->sceneIndex}, {"loadScene", s->loadScene}};
}
}  // namespace loader

// Binds each wrapper to a class name and an operation name. Those two strings are what the console
// sees, so a wrapper can be renamed freely, while changing a string breaks the commands that use
// it. There is no guard against repeated calls here; the one in RegisterGameTypes covers it.
void RegisterStatics() {
  using eng::statics::Register;
  Register("ExtendedPrefs", "SetBool", &prefs::SetBool);
  // GetBool with a key alone reaches GetBool1, and with a key and a default it reaches GetBool2. A
  // further overload under this name needs an argument count other than one or two.
  Register("ExtendedPrefs", "GetBool", &prefs::GetBool1);
  Register("ExtendedPrefs", "GetBool", &prefs::GetBool2);
  Register("ExtendedPrefs", "SetLong", &prefs::SetLong);
  Register("ExtendedPrefs", "GetLong", &prefs::GetLong1);
  Register("ExtendedPrefs", "GetLong", &prefs::GetLong2);
  Register("ExtendedPrefs", "SetVector3", &prefs::SetVector3);
  Register("ExtendedPrefs", "GetVector3", &prefs::GetVector3);
  Register("ExtendedPrefs", "SetColor", &prefs::SetColor);
  Register("ExtendedPrefs", "GetColor", &prefs::GetColor);
  Register("ExtendedPrefs", "SetIntArray", &prefs::SetIntArray);
  Register("ExtendedPrefs", "GetIntArray", &prefs::GetIntArray);
  Register("ExtendedPrefs", "SetFloatArray", &prefs::SetFloatArray);
  Register("ExtendedPrefs", "GetFloatArray", &prefs::GetFloatArray);
  Register("ExtendedPrefs", "SetStringArray", &prefs::SetStringArray);
  Register("ExtendedPrefs", "GetStringArray", &prefs::GetStringArray);
  Register("ExtendedPrefs", "SetBoolArray", &prefs::SetBoolArray);
  Register("ExtendedPrefs", "GetBoolArray", &prefs::GetBoolArray);
  Register("ExtendedPrefs", "ShowArrayType", &prefs::ShowArrayType);

  Register("PlayerInfo", "Nickname", &info::Nickname);
  Register("PlayerInfo", "SetNickname", &info::SetNickname);
  Register("PlayerInfo", "CurrentCar", &info::CurrentCar);
  Register("PlayerInfo", "SetCurrentCar", &info::SetCurrentCar);
  Register("PlayerInfo", "FirstLaunchDate", &info::FirstLaunchDate);
  Register("PlayerInfo", "SetFirstLaunchDate", &info::SetFirstLaunchDate);
  Register("PlayerInfo", "Version", &info::Version);
  Register("PlayerInfo", "Update", &info::Update);
  Register("PlayerInfo", "Clear", &info::Clear);
  Register("PlayerInfo", "IsRewardRecieved", &info::IsRewardRecieved);
  Register("PlayerInfo", "SetRewardRecieved", &info::SetRewardRecieved);
  Register("PlayerInfo", "GetLastTimedRewardTime", &info::GetLastTimedRewardTime);
  Register("PlayerInfo", "SetLastRewardTime", &info::SetLastRewardTime);
  Register("PlayerInfo", "IsAdmin", &info::IsAdmin);
  Register("PlayerInfo", "SetIsAdmin", &info::SetIsAdmin);

  Register("Utilities", "Md5Sum", &util::Md5Sum);
  Register("Utilities", "IsMaskContainsLayer", &util::IsMaskContainsLayer);
  // The console name is HashedKey although the wrapper is called HashedKeyOf.
  Register("Utilities", "HashedKey", &util::HashedKeyOf);

  Register("ContentSettings", "FindCarById", &content::FindCarById);
  Register("ContentSettings", "CarIds", &content::CarIds);
  // Exposed as Available, without the Is of the wrapper's name.
  Register("ContentSettings", "Available", &content::IsAvailable);
  Register("ContentSettings", "SetAvailable", &content::SetAvailable);

  Register("SceneTransaction", "Put", &handover::Put);
  Register("SceneTransaction", "GetInt", &handover::GetInt);
  Register("SceneTransaction", "GetString", &handover::GetString);
  Register("SceneTransaction", "GetFloat", &handover::GetFloat);
  Register("SceneTransaction", "GetGameType", &handover::GetGameType);
  Register("SceneTransaction", "ContainsKey", &handover::ContainsKey);
  Register("SceneTransaction", "Remove", &handover::Remove);
  Register("SceneTransaction", "Clear", &handover::Clear);

  // All three arguments belong to the registered signature, in the order index, usePreloader,
  // async. The last two are both bool, so a swap goes unnoticed.
  Register("SceneLoader", "LoadScene", &loader::LoadScene);
  Register("SceneLoader", "Storage", &loader::Storage);

  Register("PlayerSettings", "Get", &player_settings::Get);
  Register("PlayerSettings", "Set", &player_settings::Set);
  Register("PlayerSettings", "Shown", &player_settings::Shown);
}

}  // namespace

// Fills the type registry and then the console's table of static operations. It has to run before
// anything looks up a type by name. A new component needs its header included above and a line
// here, unless one of the group functions called below already registers it.
void RegisterGameTypes() {
  static bool done = false;
  if (done) return;
  // Set before the work starts, so a nested call returns at once instead of registering everything
  // again. It also means a call that is cut short by an exception is not repeated later. The flag
  // is a plain bool without a lock, so the first call must finish before another thread can make
  // one.
  done = true;
  eng::RegisterEngineTypes();
  RegisterUiTypes();
  eng::RegisterType<ContentSettings>();
  eng::RegisterType<MultiplayerSettings>();
  eng::RegisterType<CarStateHolder>();
  eng::RegisterType<CarLocked>();
  eng::RegisterType<PlayerMoney>();
  // Registers the component type itself. The operations under the plain name SceneLoader, without
  // the namespace, are added separately in RegisterStatics, and neither registration replaces the
  // other.
  eng::RegisterType<Zev::SceneLoader>();
  eng::RegisterType<MainMenuController>();
  eng::RegisterType<SelectLevelController>();
  eng::RegisterType<Level>();
  eng::RegisterType<LevelLoader>();
  eng::RegisterType<ScreenFader1>();
  eng::RegisterType<LockScreenController>();
  eng::RegisterType<BuildBehaviour>();
  eng::RegisterType<Patches>();
  eng::RegisterType<URLLinker>();
  eng::RegisterType<InitScript>();
  eng::RegisterType<ShopController>();
  eng::RegisterType<MarketObject>();
  eng::RegisterType<GarageController2>();
  eng::RegisterType<DailyColor>();
  eng::RegisterType<ColorButton>();
  eng::RegisterType<Locker>();
  eng::RegisterType<NewColorGarage>();
  eng::RegisterType<CarUnlockTrigger>();
  eng::RegisterType<GarageGUIController>();
  eng::RegisterType<GarageSwipe>();
  eng::RegisterType<CarTuningController>();
  eng::RegisterType<TuningController>();
  eng::RegisterType<PartsScreen>();
  eng::RegisterType<CarPartCategory>();
  eng::RegisterType<CommonPart>();
  eng::RegisterType<ColorSetting>();
  eng::RegisterType<ReplaceablePart>();
  eng::RegisterType<WheelPart>();
  eng::RegisterType<LengthSetting>();
  eng::RegisterType<MaterialPart>();
  eng::RegisterType<TexturedPart>();
  eng::RegisterType<OriginalPart>();
  eng::RegisterType<PartLocked>();
  eng::RegisterType<StockSuspension>();
  eng::RegisterType<RendererHolder>();
  eng::RegisterType<CustomizableChasisRenderer>();
  eng::RegisterType<CustomizableWheelRenderer>();
  eng::RegisterType<CustomizableToneRenderer>();
  eng::RegisterType<CarPainter>();
  eng::RegisterType<CarColorChanger>();
  eng::RegisterType<CarColorRandomizer>();
  eng::RegisterType<CarNumber>();
  eng::RegisterType<CarNumberController>();
  eng::RegisterType<DamageParts>();
  // Brush and paint mode types are listed in their own modules, as are the UI, environment, camera
  // and arcade types. Look there before adding a type that seems to be absent from this list.
  RegisterBrushPaintTypes();
  RegisterPaintModeTypes();
  eng::RegisterType<GameController3>();
  eng::RegisterType<GuiController3>();
  eng::RegisterType<RearMirror>();
  eng::RegisterType<TouchControls>();
  eng::RegisterType<SettingsScreen>();
  eng::RegisterType<DesktopSession>();
  eng::RegisterType<replay::ReplayRecorder>();
  eng::RegisterType<PhotoMode>();
  eng::RegisterType<ToggleHands>();
  eng::RegisterType<DialogStack>();
  eng::RegisterType<StackedDialog>();
  eng::RegisterType<hands>();
  eng::RegisterType<Mission>();
  eng::RegisterType<StopIntruderMission>();
  eng::RegisterType<FreightMissionController>();
  eng::RegisterType<TupleMissionController>();
  eng::RegisterType<CoroutineHost>();
  eng::RegisterType<SpawnPointController>();
  eng::RegisterType<Navigator>();
  eng::RegisterType<FollowPlayerCar>();
  eng::RegisterType<BillboardObject>();
  eng::RegisterType<CanvasBillboard>();
  eng::RegisterType<TriggerEvents>();
  eng::RegisterType<CollisionEvents>();
  eng::RegisterType<Checkpoint>();
  eng::RegisterType<Checkpoints>();
  eng::RegisterType<CpController>();
  eng::RegisterType<RaceInfo>();
  eng::RegisterType<RaceInfoHolder>();
  eng::RegisterType<RaceSession>();
  eng::RegisterType<AdsManager>();
  eng::RegisterType<YandexAdsBase>();
  eng::RegisterType<YandexInterstitialAds>();
  eng::RegisterType<YandexRewardedAds>();
  eng::RegisterType<DialogHolder>();
  eng::RegisterType<TimeDialogHolder>();
  eng::RegisterType<DailyBonus>();
  eng::RegisterType<TimedPopup>();
  eng::RegisterType<AdsRunAtStart>();
  eng::RegisterPhysicsTypes();
  // Car prefabs and scenes hold meshes, lights and cameras whichever renderer runs.
  eng::RegisterRenderTypes();
  eng::RegisterType<DrivingPreset>();
  eng::RegisterType<CarController>();
  eng::RegisterType<TyreSmoke>();
  eng::RegisterType<OnScreenPedals>();
  eng::RegisterType<VehicleCamera>();
  eng::RegisterType<RoadLine>();
  eng::RegisterType<RoadNetwork>();
  eng::RegisterType<AIDriver>();
  eng::RegisterType<SteeringWheel>();
  eng::RegisterType<SessionSettingsSink>();
  eng::RegisterType<ToggleControls>();
  eng::RegisterType<ToggleTransmission>();
  eng::RegisterType<ToggleCarDamage>();
  eng::RegisterType<CarLights>();
  eng::RegisterType<Povorot>();
  eng::RegisterType<LightBlinker>();
  eng::RegisterType<BrokenLamp>();
  eng::RegisterType<BlinkerEnabler>();
  eng::RegisterType<BlinkerSpawner>();
  eng::RegisterType<Gasoline>();
  eng::RegisterType<GasStationTrigger>();
  eng::RegisterType<GasStationPlace>();
  eng::RegisterType<DrownController>();
  eng::RegisterType<TrafficCollision>();
  eng::RegisterType<TrafficWheel>();
  eng::RegisterType<svetofor>();
  eng::RegisterType<TriggeredObject>();
  eng::RegisterType<CollisionDetector>();
  eng::RegisterType<ColliderGroup>();
  eng::RegisterType<Dashboard>();
  eng::RegisterType<Speedometr>();
  eng::RegisterType<Tachometr>();
  eng::RegisterType<Blinker>();
  eng::RegisterType<Horn>();
  eng::RegisterType<Siren>();
  eng::RegisterType<SirenSpherePlace>();
  eng::RegisterType<SirenSphere>();
  eng::RegisterType<StaticSoundManager>();
  eng::RegisterType<RoadNetwork>();
  eng::RegisterType<MinimapMarker>();
  eng::RegisterType<Minimap>();
  RegisterEnvironmentTypes();
  RegisterCameraTypes();
  eng::RegisterType<DayTimeCycle>();
  eng::RegisterType<NightLamp>();
  arcade::RegisterArcadeTypes();
  // Runs under the same guard as the types, so each operation is bound once per process.
  RegisterStatics();
}
