// Putting tuning values on the model: the painter's shader rule, wheel sets, spoilers and hoods,
// the tint, decal read-back, random looks and the colour changers of untuned cars.
#include "tuning_fixture.h"

namespace tuningtest {
namespace {

const eng::Color kPlum{0.4f, 0.1f, 0.5f, 1};

TEST(CarPainterRule, PutsTheColourWhereEachShaderReadsIt) {
  struct {
    const char* shader;
    std::vector<const char*> set;  // colour properties that take the colour
  } cases[] = {
      {"Zev/MaskedStandart(Specular setup)", {"_MaskColor"}},
      {"Custom/CustomStandard (Specular setup)", {"_MaskColor"}},
      {"ColorMask/Standard", {"_RedColor", "_GreenColor", "_BlueColor", "_AlphaColor"}},
      {"ColorMask/Standard (Specular setup)", {"_RedColor", "_GreenColor", "_BlueColor", "_AlphaColor"}},
      // A name that differs only in spacing is another shader: the main colour takes it.
      {"ColorMask/Standard(Specular setup)", {"_Color"}},
      {"Standard", {"_Color"}},
  };
  for (const auto& c : cases) {
    eng::Material m(c.shader);
    CarPainter::SetMaterialColor(m, kPlum);
    for (const char* p : {"_MaskColor", "_RedColor", "_GreenColor", "_BlueColor", "_AlphaColor", "_Color"}) {
      const bool expected = std::find_if(c.set.begin(), c.set.end(), [&](const char* s) { return std::string(s) == p; }) != c.set.end();
      EXPECT_EQ(m.HasProperty(p), expected) << c.shader << " " << p;
    }
  }
}

TEST_F(TuningTest, ABodyColourPaintsOnlyThisCarsSlots) {
  CarTuningController& car = Car();
  CarTuningController& other = Car();
  car.SetCarColor(1);
  EXPECT_EQ(car.ColorIndex(), 1);
  EXPECT_EQ(SlotMaterial(car, "Body").GetColor("_MaskColor"), (eng::Color{0, 1, 0, 1}));
  EXPECT_EQ(SlotMaterial(car, "Roof").GetColor("_MaskColor"), (eng::Color{0, 1, 0, 1}));
  EXPECT_NE(SlotMaterial(other, "Body").GetColor("_MaskColor"), (eng::Color{0, 1, 0, 1}));
  // The main colour of a masked paint is the texture's own and stays.
  EXPECT_EQ(SlotMaterial(car, "Body").MainColor(), (eng::Color{0.8f, 0.1f, 0.1f, 1}));
  // Outside the list nothing changes.
  car.SetCarColor(-1);
  car.SetCarColor(5);
  EXPECT_EQ(car.ColorIndex(), 1);
}

TEST_F(TuningTest, AColourWithALookMakesEverySlotACopyOfIt) {
  CarTuningController& car = Car();
  car.decalState.hasDecals = true;
  car.decalState.textures = {std::make_shared<eng::Texture>(2, 2)};
  car.ApplyDecalState();
  car.SetCarColor(2);  // blue on the colour-mask look
  for (const char* part : {"Body", "Roof"}) {
    eng::Material& m = SlotMaterial(car, part);
    EXPECT_EQ(m.shader, "ColorMask/Standard") << part;
    EXPECT_EQ(m.GetColor("_RedColor"), (eng::Color{0, 0, 1, 1})) << part;
    // The decals stay on the new look.
    EXPECT_EQ(m.GetTexture("_DecalTex"), car.decalState.textures[0].get()) << part;
  }
  // A plain colour after the look is the car's paint again, in that colour, decals and all.
  car.SetCarColor(1);
  for (const char* part : {"Body", "Roof"}) {
    eng::Material& m = SlotMaterial(car, part);
    EXPECT_EQ(m.shader, "Zev/MaskedStandart(Specular setup)") << part;
    EXPECT_EQ(m.GetColor("_MaskColor"), (eng::Color{0, 1, 0, 1})) << part;
    EXPECT_FALSE(m.HasProperty("_RedColor")) << part;
    EXPECT_EQ(m.GetTexture("_DecalTex"), car.decalState.textures[0].get()) << part;
  }
}

TEST_F(TuningTest, WheelColoursNeedAPainterAndAColourInTheList) {
  CarTuningController& car = Car();
  EXPECT_TRUE(car.SetWheelColor(1));
  EXPECT_EQ(SlotMaterial(car, "Wheels/Set0").MainColor(), (eng::Color{0.9f, 0.8f, 0.1f, 1}));
  EXPECT_FALSE(car.SetWheelColor(3));
  EXPECT_EQ(car.WheelColor(), 3);  // taken before the check, as the load expects
  car.wheelsPainter = nullptr;
  EXPECT_FALSE(car.SetWheelColor(0));
}

TEST_F(TuningTest, ExactlyOneWheelSetSpoilerAndHoodShow) {
  CarTuningController& car = Car();
  car.SetWheelIndex(1);
  EXPECT_FALSE(Child(car, "Wheels/Set0").ActiveSelf());
  EXPECT_TRUE(Child(car, "Wheels/Set1").ActiveSelf());
  log.Clear();
  car.SetWheelIndex(2);
  EXPECT_EQ(car.WheelIndex(), 1);
  EXPECT_TRUE(Child(car, "Wheels/Set1").ActiveSelf());
  EXPECT_TRUE(LoggedContaining("wheel set 2 is outside"));

  car.SetSpoiler(2);
  EXPECT_TRUE(Child(car, "Spoilers/Wing").ActiveSelf());
  EXPECT_FALSE(Child(car, "Spoilers/Low").ActiveSelf());
  car.SetSpoiler(-1);  // the "none" choice hides them all
  EXPECT_EQ(car.SpoilerIndex(), -1);
  EXPECT_FALSE(Child(car, "Spoilers/Wing").ActiveSelf());
  car.SetSpoiler(7);
  EXPECT_EQ(car.SpoilerIndex(), -1);
  EXPECT_TRUE(LoggedContaining("spoiler 7 is outside"));

  car.SetHood(1);
  EXPECT_FALSE(Child(car, "Hoods/Flat").ActiveSelf());
  EXPECT_TRUE(Child(car, "Hoods/Scoop").ActiveSelf());
}

TEST_F(TuningTest, TheTintIsClampedAndMakesOneMaterialCopyPerCar) {
  CarTuningController& car = Car();
  eng::Material* tint = car.toner.material.get();
  ASSERT_EQ(car.toner.renderers.size(), 1u);
  car.SetTone(1.7f);
  EXPECT_FLOAT_EQ(car.ToneValue(), 1);
  EXPECT_FLOAT_EQ(SlotMaterial(car, "Glass").MainColor().a, 1);
  car.SetTone(-0.2f);
  EXPECT_FLOAT_EQ(car.ToneValue(), 0);
  EXPECT_FLOAT_EQ(SlotMaterial(car, "Glass").MainColor().a, 0);
  // The template is never changed, and a slider drag does not pile up copies.
  EXPECT_FLOAT_EQ(tint->MainColor().a, 0.5f);
  eng::Material* glass = &SlotMaterial(car, "Glass");
  for (int i = 0; i < 100; ++i) car.SetTone(i / 100.0f);
  EXPECT_EQ(&SlotMaterial(car, "Glass"), glass);
  EXPECT_FLOAT_EQ(glass->MainColor().a, 0.99f);
  EXPECT_FLOAT_EQ(glass->MainColor().r, 0.05f);
}

TEST_F(TuningTest, ReadingDecalsKeepsTheLastHoldersPaintAndSkipsSlotsWithoutPaint) {
  CarTuningController& car = Car();
  eng::RenderTexture body(4, 4), roof(4, 4);
  body.Resize(4, 4);
  roof.Resize(4, 4);
  body.Fill({255, 0, 0, 255});
  roof.Fill({0, 0, 255, 255});
  SlotMaterial(car, "Body").SetTexture("_DecalTex", &body);
  SlotMaterial(car, "Roof").SetTexture("_DecalTex", &roof);
  car.ReadDecalState();
  ASSERT_TRUE(car.decalState.hasDecals);
  ASSERT_EQ(car.decalState.textures.size(), 1u);
  EXPECT_EQ(car.decalState.textures[0]->GetPixel32(0, 0), (eng::Color32{0, 0, 255, 255}));
  // Both holders show the read picture once it is put back.
  car.ApplyDecalState();
  EXPECT_EQ(SlotMaterial(car, "Body").GetTexture("_DecalTex"), car.decalState.textures[0].get());

  // A slot that holds a plain texture is not a paint layer: nothing is read from it.
  CarTuningController& plain = Car();
  eng::Texture picture(4, 4);
  SlotMaterial(plain, "Body").SetTexture("_DecalTex", &picture);
  SlotMaterial(plain, "Roof").SetTexture("_DecalTex", &picture);
  plain.ReadDecalState();
  EXPECT_FALSE(plain.decalState.hasDecals);
  EXPECT_TRUE(LoggedContaining("holds no paint layer"));
}

TEST_F(TuningTest, RandomizeStaysInsideTheOptionsAndCommitsNothing) {
  CarTuningController& car = Car();
  car.Apply();
  const std::string stored = Stored();
  for (int i = 0; i < 30; ++i) {
    car.Randomize();
    EXPECT_GE(car.ColorIndex(), 0);
    EXPECT_LT(car.ColorIndex(), 5);
    EXPECT_GE(car.ToneValue(), 0);
    EXPECT_LE(car.ToneValue(), 1);
    EXPECT_GE(car.SpoilerIndex(), 0);
    EXPECT_LT(car.SpoilerIndex(), 3);
    EXPECT_EQ(car.Number(), "PLAYER");
  }
  EXPECT_EQ(Stored(), stored);
  // With no spoilers there is nothing to pick and nothing to complain about.
  car.customSpoilers.clear();
  log.Clear();
  car.Randomize();
  EXPECT_FALSE(LoggedContaining("spoiler"));
}

TEST_F(TuningTest, ACarWithoutItsOwnPainterSaysSo) {
  CarTuningController& car = Car();
  rt().Destroy(car.Owner().Get<CarPainter>());
  rt().Frame(0.02);
  car.SetCarColor(1);
  EXPECT_TRUE(LoggedContaining("Tuned : Tuned : Cannot find CarPainter!"));
}

TEST_F(TuningTest, RandomColourChangersPaintEachPartFromTheList) {
  CarTuningController& car = Car();
  eng::SceneObject& body = Child(car, "Body");
  auto& changer = body.Add<CarColorChanger>();
  auto& randomizer = car.Owner().Add<CarColorRandomizer>();
  randomizer.randomColors = {kPlum};
  randomizer.SetEnabled(false);
  randomizer.SetEnabled(true);
  EXPECT_EQ(SlotMaterial(car, "Body").GetColor("_AlphaColor"), kPlum);
  randomizer.randomColors.clear();
  changer.SetColor(eng::Color::White());
  randomizer.SetEnabled(false);
  randomizer.SetEnabled(true);
  EXPECT_EQ(SlotMaterial(car, "Body").GetColor("_AlphaColor"), eng::Color::White());
}

}  // namespace
}  // namespace tuningtest
