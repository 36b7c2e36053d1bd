// Materials: the property bag, render queues, copies, resource files, and mesh renderers' private
// copies against shared materials (also across object copies).
#include "engine/material.h"
#include "engine/reflect_codec.h"

#include "render_fixture.h"

namespace rendertest {
namespace {

using rendertest::PrintTo;
using eng::Color;
using eng::Material;

// Checks how materials store and copy their values and how renderers come to own them, without
// comparing any pixels. The first tests work on bare Material objects: typed properties, the draw
// queue derived from shader and mode, and copying. The file tests write JSON resources into a
// content folder and load them through the runtime. The last group follows one rule: reading a
// renderer's Material() or Materials() replaces what it shared with a private copy, while
// SharedMaterial() only looks.
TEST(MaterialProperties, EachKindKeepsOneValuePerNameWithFallbacksWhenUnset) {
  Material m("Standard");
  EXPECT_EQ(m.GetColor("_Color", Color::White()), Color::White());
  EXPECT_EQ(m.GetFloat("_Glossiness", 0.5f), 0.5f);
  EXPECT_FALSE(m.HasProperty("_Color"));
  m.SetColor("_Color", {1, 0, 0, 1});
  m.SetColor("_Color", {0, 1, 0, 1});
  m.SetFloat("_Glossiness", 0.8f);
  m.SetVector("_WaveSpeed", {1, 2, 3, 4});
  eng::Texture tex(1, 1);
  m.SetTexture("_MainTex", &tex);
  // The second SetColor overwrote the first; a bag that appended would hold two entries here.
  EXPECT_EQ(m.colors.Entries().size(), 1u);
  EXPECT_EQ(m.GetColor("_Color"), Color(0, 1, 0, 1));
  EXPECT_EQ(m.MainColor(), Color(0, 1, 0, 1));
  EXPECT_EQ(m.GetFloat("_Glossiness"), 0.8f);
  EXPECT_EQ(m.GetVector("_WaveSpeed"), eng::Float4(1, 2, 3, 4));
  EXPECT_EQ(m.MainTexture(), &tex);
  EXPECT_TRUE(m.HasProperty("_WaveSpeed"));
  // Kinds do not mix: a colour is not a float.
  EXPECT_EQ(m.GetFloat("_Color", -1), -1);
}

// One row of the queue table: a material's inputs and the queue they must lead to.
struct QueueCase {
  const char* name;
  const char* shader;
  // With -1 the shader and mode decide; 3100 in the Override row wins over both.
  int renderQueue;
  float mode;  // negative: unset
  int expected;
};

class MaterialQueue : public ::testing::TestWithParam<QueueCase> {};

TEST_P(MaterialQueue, FollowsTheShaderModeAndOverride) {
  const QueueCase& c = GetParam();
  Material m(c.shader);
  m.renderQueue = c.renderQueue;
  // A negative mode leaves the property absent instead of storing a number, so those rows test the
  // shader's own default.
  if (c.mode >= 0) m.SetFloat("_Mode", c.mode);
  EXPECT_EQ(m.EffectiveQueue(), c.expected);
  // Blending must follow from the queue alone, so one expected number settles both checks.
  EXPECT_EQ(m.Blended(), c.expected >= eng::kQueueTransparentFrom);
}

// Mode 1 on a standard shader gives the alpha-test queue and mode 2 the transparent one, while
// mode 3 on Unlit/Texture changes nothing. An unknown shader falls back to the geometry queue.
INSTANTIATE_TEST_SUITE_P(
    Queues, MaterialQueue,
    ::testing::Values(QueueCase{"Opaque", "Standard", -1, -1, eng::kQueueGeometry},
                      QueueCase{"CutOut", "Standard", -1, 1, eng::kQueueAlphaTest},
                      QueueCase{"Fade", "Standard (Specular setup)", -1, 2, eng::kQueueTransparent},
                      QueueCase{"Water", "Custom/Water", -1, -1, eng::kQueueTransparent},
                      QueueCase{"UnlitTransparent", "Unlit/Transparent", -1, -1, eng::kQueueTransparent},
                      QueueCase{"ModeIgnoredWhenUnlit", "Unlit/Texture", -1, 3, eng::kQueueGeometry},
                      QueueCase{"Override", "Standard", 3100, 0, 3100},
                      QueueCase{"UnknownShader", "Legacy/Whatever", -1, -1, eng::kQueueGeometry}),
    CaseName());

TEST(MaterialCopies, CopyPropertiesKeepsShaderAndNameAndCopyIsIndependent) {
  Material a("Standard");
  a.name = "Body";
  a.SetColor("_Color", {1, 0, 0, 1});
  a.renderQueue = 2100;
  a.mainTextureScale = {2, 3};
  Material b("Custom/CustomStandard (Specular setup)");
  b.name = "Paint";
  b.SetFloat("_Glossiness", 0.9f);
  // Only values move across: colours, queue and texture scale come from a, and the glossiness that
  // b alone had is dropped.
  b.CopyPropertiesFromMaterial(a);
  EXPECT_EQ(b.shader, "Custom/CustomStandard (Specular setup)");
  EXPECT_EQ(b.name, "Paint");
  EXPECT_EQ(b.MainColor(), Color(1, 0, 0, 1));
  EXPECT_FALSE(b.HasProperty("_Glossiness")) << "values are replaced, not merged";
  EXPECT_EQ(b.renderQueue, 2100);
  EXPECT_EQ(b.mainTextureScale, eng::Vec2(2, 3));

  // Unlike the call above, Copy also takes the shader, and it marks the name with a suffix. The
  // colour change that follows must not reach a.
  std::unique_ptr<Material> c = a.Copy();
  EXPECT_EQ(c->shader, "Standard");
  EXPECT_EQ(c->name, "Body (Instance)");
  c->SetColor("_Color", {0, 0, 1, 1});
  EXPECT_EQ(a.MainColor(), Color(1, 0, 0, 1));
}

class MaterialFile : public RenderTest {};

TEST_F(MaterialFile, LoadsEveryKindOfValueFromAResourceFile) {
  content.Write("resources/Textures/Sky.json", R"({"asset": "Cubemap", "fields": {}})");
  content.Write("resources/Textures/Dots.json", R"({"asset": "Texture", "fields": {"filterMode": 2}})");
  // The literal needs its own delimiter because the shader name ends in a bracket followed by a
  // quote, which would close a plain raw string early.
  content.Write("resources/Materials/Body.json", R"json({"asset": "Material", "fields": {
      "shader": "Zev/MaskedStandart(Specular setup)", "renderQueue": 2010,
      "colors": {"_Color": [1, 1, 1, 1], "_MaskColor": [0.2, 0.4, 0.8, 1]},
      "floats": {"_Glossiness": 0.75}, "vectors": {"_SunDirection": [0, 1, 0, 0]},
      "textures": {"_MainTex": "Textures/Dots"}, "cubes": {"_Cube": "Textures/Sky"},
      "mainTextureOffset": [0.5, 0], "mainTextureScale": [4, 1]}})json");
  Material* m = rt().Load<Material>("Materials/Body");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 0u);
  EXPECT_EQ(m->shader, "Zev/MaskedStandart(Specular setup)");
  EXPECT_EQ(m->EffectiveQueue(), 2010);
  EXPECT_EQ(m->GetColor("_MaskColor"), Color(0.2f, 0.4f, 0.8f, 1));
  EXPECT_FLOAT_EQ(m->GetFloat("_Glossiness"), 0.75f);
  EXPECT_EQ(m->GetVector("_SunDirection"), eng::Float4(0, 1, 0, 0));
  // Compares addresses: loading the same path again returns the same object, so the material
  // refers to the shared texture and not to a second one.
  EXPECT_EQ(m->MainTexture(), rt().Load<eng::Texture>("Textures/Dots"));
  EXPECT_EQ(m->GetCubemap("_Cube"), rt().Load<eng::Cubemap>("Textures/Sky"));
  EXPECT_EQ(m->mainTextureOffset, eng::Vec2(0.5f, 0));
  EXPECT_EQ(m->mainTextureScale, eng::Vec2(4, 1));
}

// The colour has two numbers where four are expected. That one property is skipped with a single
// logged error, and the load still returns a material with its glossiness.
TEST_F(MaterialFile, AWrongValueIsLoggedWithItsPropertyAndTheRestLoads) {
  content.Write("resources/Materials/Bad.json", R"({"asset": "Material", "fields": {
      "colors": {"_Color": [1, 0]}, "floats": {"_Glossiness": 0.3}}})");
  Material* m = rt().Load<Material>("Materials/Bad");
  ASSERT_NE(m, nullptr);
  // Stops the test if nothing was logged, since the next line reads the last entry of the log.
  ASSERT_EQ(log.Count(eng::LogLevel::Error), 1u);
  EXPECT_NE(log.Lines().back().message.find("colors: _Color"), std::string::npos) << log.Lines().back().message;
  EXPECT_FALSE(m->HasProperty("_Color"));
  EXPECT_FLOAT_EQ(m->GetFloat("_Glossiness"), 0.3f);
}

// ---- private copies on mesh renderers --------------------------------------------------------------

class RendererMaterials : public RenderTest {
public:
  // The two materials differ in shader, so a copy's shader name tells which of them it was made
  // from.
  Material shared{"Standard"};
  Material second{"Unlit/Color"};
};

TEST_F(RendererMaterials, MaterialMakesOneOwnCopyThatReplacesTheSharedOne) {
  eng::MeshRenderer& a = Box("A", {});
  eng::MeshRenderer& b = Box("B", {});
  shared.SetColor("_Color", {1, 1, 1, 1});
  a.SetSharedMaterial(&shared);
  b.SetSharedMaterial(&shared);

  // The first call makes the copy and puts it in the renderer's slot; later calls return the same
  // one. Changing it leaves the shared material and the other renderer as they were.
  Material* own = a.Material();
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, &shared);
  EXPECT_EQ(a.Material(), own) << "made once";
  EXPECT_EQ(a.SharedMaterial(), own);
  own->SetColor("_Color", {1, 0, 0, 1});
  EXPECT_EQ(shared.MainColor(), Color::White());
  EXPECT_EQ(b.SharedMaterial(), &shared);
  // Assigning a shared material again, then asking, copies that one.
  a.SetSharedMaterial(&second);
  // Assigning a shared material discards the private state, so this call copies again, now from
  // the second material.
  Material* again = a.Material();
  EXPECT_NE(again, own);
  EXPECT_EQ(again->shader, "Unlit/Color");
}

TEST_F(RendererMaterials, MaterialsCopiesEverySlotAndFillsAnEmptyOne) {
  eng::MeshRenderer& r = Box("A", {});
  // The empty middle slot must come back as a real material, so callers can use every returned
  // pointer.
  r.SetSharedMaterials({&shared, nullptr, &second});
  const std::vector<Material*> own = r.Materials();
  ASSERT_EQ(own.size(), 3u);
  EXPECT_EQ(own[0]->shader, "Standard");
  ASSERT_NE(own[1], nullptr);
  EXPECT_EQ(own[2]->shader, "Unlit/Color");
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(r.SharedMaterials()[i].get(), own[i]);
  // Asking again compares equal pointer by pointer, so no slot is copied twice.
  EXPECT_EQ(r.Materials(), own);
}

TEST_F(RendererMaterials, ACopiedObjectShowsTheOriginalsCopyUntilItMakesItsOwn) {
  eng::MeshRenderer& r = Box("Car", {});
  r.SetSharedMaterial(&shared);
  Material* own = r.Material();
  own->SetColor("_Color", {0, 0, 1, 1});
  // The clone starts with the original's private copy, which for the clone counts as shared.
  eng::MeshRenderer* copy = rt().Clone(r.Owner())->Get<eng::MeshRenderer>();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->SharedMaterial(), own);
  rt().Destroy(&r.Owner());
  // Lets the destruction take effect. From here r refers to a destroyed renderer, so the checks go
  // through the clone only.
  Frame();
  ASSERT_NE(copy->SharedMaterial(), nullptr) << "the original's copy outlives it";
  EXPECT_EQ(copy->SharedMaterial()->MainColor(), Color(0, 0, 1, 1));
  // The clone's first request makes its own copy, which starts from the blue it was showing.
  Material* mine = copy->Material();
  EXPECT_NE(mine, own);
  EXPECT_EQ(mine->MainColor(), Color(0, 0, 1, 1));
}

}  // namespace
}  // namespace rendertest
