// The decal painter on the CPU and through the GL back-end: paint reaches only what the spot sees,
// erase puts the unpainted picture back, the option set resets after a stamp only, bad input is
// refused with a log line, the two paths give the same texels, and a layer painted on the GPU
// reads back (lazily) and keeps its paint when the renderer goes.
#include "engine/texture_paint.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/material.h"
#include "engine/texture.h"

#include "gl_fixture.h"

namespace rendertest {
namespace {

using eng::Color;
using eng::Color32;
using eng::DecalPainter;
using eng::Quat;
using eng::Vec3;

constexpr int kLayer = 96;

// A unit box whose six faces each own a tile of texture space (three across, two up), so paint on
// one face can never show on another.
void TiledBox(eng::Mesh& mesh, Vec3 size) {
  eng::shapes::Box(mesh, size);
  for (size_t v = 0; v < mesh.uvs.size(); ++v) {
    const int face = static_cast<int>(v / 4);
    mesh.uvs[v] = {(static_cast<float>(face % 3) + mesh.uvs[v].x) / 3.0f, (static_cast<float>(face / 3) + mesh.uvs[v].y) / 2.0f};
  }
  mesh.MarkChanged();
}

// The tile of the face whose normal is `normal`.
int FaceTowards(const eng::Mesh& mesh, Vec3 normal) {
  for (size_t v = 0; v < mesh.normals.size(); v += 4)
    if (mesh.normals[v].Dot(normal) > 0.99f) return static_cast<int>(v / 4);
  return -1;
}

// Pixels of the tile with alpha above zero (paint on a transparent layer).
int PaintedInTile(const eng::Texture& t, int face) {
  const int w = t.Width() / 3, h = t.Height() / 2;
  int painted = 0;
  for (int y = (face / 3) * h; y < (face / 3 + 1) * h; ++y)
    for (int x = (face % 3) * w; x < (face % 3 + 1) * w; ++x)
      if (t.GetPixel32(x, y).a > 0) ++painted;
  return painted;
}

int PaintedPixels(const eng::Texture& t) {
  int painted = 0;
  for (int y = 0; y < t.Height(); ++y)
    for (int x = 0; x < t.Width(); ++x)
      if (t.GetPixel32(x, y).a > 0) ++painted;
  return painted;
}

// Where a case paints: on the CPU with no renderer at all (as headless runs do), or on the GPU
// through the GL back-end on a windowless context.
enum class Path { Cpu, Gpu };

class DecalPaint : public RenderTest {
public:
  DecalPaint() : decal(8, 8) { decal.Fill({255, 255, 255, 255}); }
  void TearDown() override {
    if (gl_) eng::UninstallRenderer(rt());
  }

  /// Installs the GL back-end, so painters paint on the GPU; skips the test without a windowless
  /// context (and fails when there is one but the back-end cannot be made).
  void PaintOnGpu() {
    std::string error;
    gl_ = InstallOffscreenGl(rt(), 64, 64, error);
    if (!gl_) GTEST_SKIP() << "no windowless OpenGL context: " << error;
    ASSERT_NE(eng::InstalledRenderer(rt()), nullptr) << error;
  }

  // A box (own material, tiled texture space) at `position` under `parent`.
  eng::MeshRenderer& TiledBoxAt(const std::string& name, Vec3 position, Vec3 size = {1, 1, 1}, eng::SceneObject* parent = nullptr) {
    eng::SceneObject& o = rt().CreateObject(name, parent);
    o.SetLocalPosition(position);
    TiledBox(o.Add<eng::MeshFilter>().OwnMesh(), size);
    eng::MeshRenderer& r = o.Add<eng::MeshRenderer>();
    r.SetSharedMaterial(&material);
    return r;
  }
  eng::Texture* Layer(eng::MeshRenderer& r) { return r.Material()->GetTexture("_DecalTex"); }

  eng::Material material{"Standard"};
  eng::Texture decal;
  DecalPainter painter{kLayer};

private:
  std::unique_ptr<eng::OffscreenGlContext> gl_;
};

// A table of cases, each naming the path it paints on.
template <class Case>
class DecalPaintOn : public DecalPaint, public ::testing::WithParamInterface<Case> {
public:
  void SetUp() override {
    if (this->GetParam().path == Path::Gpu) PaintOnGpu();
  }
  Path OnPath() const { return this->GetParam().path; }
};

struct PathCase {
  const char* name;
  Path path;
};
const auto kBothPaths = ::testing::Values(PathCase{"Cpu", Path::Cpu}, PathCase{"Gpu", Path::Gpu});

class DecalPaintBoth : public DecalPaintOn<PathCase> {};

TEST_P(DecalPaintBoth, AStampOnOneSideLeavesTheFarSideAndHiddenSurfacesUnpainted) {
  eng::SceneObject& car = rt().CreateObject("Car");
  eng::MeshRenderer& front = TiledBoxAt("Front", {0, 0, 0}, {1, 1, 1}, &car);
  // A second box straight behind the first faces the spot too, but the first hides it.
  eng::MeshRenderer& behind = TiledBoxAt("Behind", {0, 0, 3}, {1, 1, 1}, &car);

  painter.SetTextureProperty("_DecalTex");
  painter.SetSize(0.5f);
  painter.SetColor({1, 0, 0, 1});
  ASSERT_TRUE(painter.Stamp(car, {0, 0, -3}, Quat::Identity(), &decal));
  EXPECT_EQ(painter.LastPaintedOnGpu(), OnPath() == Path::Gpu);

  eng::Texture* layer = Layer(front);
  ASSERT_NE(layer, nullptr);
  EXPECT_TRUE(layer->IsRenderTarget());
  EXPECT_EQ(layer, painter.LayerOf(*front.Material(), "_DecalTex"));
  const eng::Mesh& mesh = *front.Owner().Get<eng::MeshFilter>()->mesh;
  const int near = FaceTowards(mesh, {0, 0, -1}), far = FaceTowards(mesh, {0, 0, 1});
  ASSERT_GE(near, 0);
  ASSERT_GE(far, 0);
  // A 0.5 m square on a 1 m face covers about a quarter of its tile.
  const int tile = (kLayer / 3) * (kLayer / 2);
  EXPECT_NEAR(PaintedInTile(*layer, near), tile / 4, tile / 10);
  EXPECT_EQ(PaintedInTile(*layer, far), 0);
  EXPECT_EQ(PaintedPixels(*layer), PaintedInTile(*layer, near)) << "paint only on the face towards the spot";
  // The paint is the stamp's colour.
  bool red = false;
  for (int y = 0; y < kLayer && !red; ++y)
    for (int x = 0; x < kLayer && !red; ++x) red = layer->GetPixel32(x, y) == Color32{255, 0, 0, 255};
  EXPECT_TRUE(red);

  // The hidden box got a layer (it is under the target) but no paint.
  ASSERT_NE(Layer(behind), nullptr);
  EXPECT_EQ(PaintedPixels(*Layer(behind)), 0);
}

// The half of a unit sphere towards −z, open at the back, of `rings` × `segments` quads, texture
// space from latitude (v) and longitude (u, π..2π): many small slanted triangles, each far
// smaller than a decal.
void FineHalfSphere(eng::Mesh& mesh, int rings, int segments) {
  constexpr float kPi = 3.14159265f;
  for (int r = 0; r <= rings; ++r)
    for (int s = 0; s <= segments; ++s) {
      const float u = static_cast<float>(s) / static_cast<float>(segments), v = static_cast<float>(r) / static_cast<float>(rings);
      const float ph = (1 + u) * kPi;
      mesh.positions.push_back({std::sin(v * kPi) * std::cos(ph), std::cos(v * kPi), std::sin(v * kPi) * std::sin(ph)});
      mesh.uvs.push_back({u, v});
    }
  const auto row = static_cast<uint32_t>(segments + 1);
  for (uint32_t r = 0; r < static_cast<uint32_t>(rings); ++r)
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
      const uint32_t a = r * row + s, b = a + 1, c = a + row, d = c + 1;
      mesh.indices.insert(mesh.indices.end(), {a, b, c, b, d, c});
    }
  mesh.RecalculateNormals();
  mesh.MarkChanged();
}

// Only the triangles inside the spot's box are drawn and the depth map is made a row span at a
// time: a crack between neighbouring triangles there would let paint through onto the wall the
// shell hides, and a cell left too near would hold paint off the shell.
TEST_P(DecalPaintBoth, AFootprintOverManySmallTrianglesPaintsAllOfItAndNothingBehind) {
  eng::SceneObject& scene = rt().CreateObject("Scene");
  eng::SceneObject& ball = rt().CreateObject("Shell", &scene);
  FineHalfSphere(ball.Add<eng::MeshFilter>().OwnMesh(), 48, 48);
  ball.Add<eng::MeshRenderer>().SetSharedMaterial(&material);
  eng::Material wallPaint{"Standard"};
  eng::MeshRenderer& wall = TiledBoxAt("Wall", {0, 0, 2}, {3, 3, 0.2f}, &scene);
  wall.SetSharedMaterial(&wallPaint);
  constexpr float kSize = 0.8f;
  painter.SetTextureProperty("_DecalTex");
  painter.SetSize(kSize);
  ASSERT_TRUE(painter.Stamp(scene, {0, 0, -3}, Quat::Identity(), &decal));
  EXPECT_EQ(painter.LastPaintedOnGpu(), OnPath() == Path::Gpu);
  const eng::Texture& layer = *Layer(*ball.Get<eng::MeshRenderer>());

  int inside = 0, missed = 0;
  for (int y = 0; y < layer.Height(); ++y)
    for (int x = 0; x < layer.Width(); ++x) {
      const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(layer.Width());
      const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(layer.Height());
      const float th = v * 3.14159265f, ph = (1 + u) * 3.14159265f;
      const Vec3 p{std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph)};
      const bool painted = layer.GetPixel32(x, y).a > 0;
      // A margin of a few texels keeps the footprint's and the facets' edges out of the count.
      if (std::fabs(p.x) < kSize / 2 - 0.08f && std::fabs(p.y) < kSize / 2 - 0.08f) {
        ++inside;
        missed += !painted;
      }
    }
  ASSERT_GT(inside, 300);
  EXPECT_EQ(missed, 0) << "of " << inside << " texels well inside the footprint";
  EXPECT_EQ(PaintedPixels(*Layer(wall)), 0) << "the shell hides the wall behind the whole footprint";
}

// The painter keeps each mesh's triangle bounds between stamps: a mesh changed since, and one
// mesh placed twice, are each painted where they are now.
TEST_P(DecalPaintBoth, KeptTriangleBoundsFollowTheMeshAndEachPlaceOfASharedMesh) {
  eng::SceneObject& car = rt().CreateObject("Car");
  eng::MeshRenderer& left = TiledBoxAt("Left", {-0.6f, 0, 0}, {1, 1, 1}, &car);
  eng::Material rightPaint{"Standard"};
  eng::SceneObject& rightObject = rt().CreateObject("Right", &car);
  rightObject.SetLocalPosition({0.6f, 0, 0});
  rightObject.Add<eng::MeshFilter>().mesh = left.Owner().Get<eng::MeshFilter>()->mesh;
  eng::MeshRenderer& right = rightObject.Add<eng::MeshRenderer>();
  right.SetSharedMaterial(&rightPaint);
  const eng::Mesh& shared = *left.Owner().Get<eng::MeshFilter>()->mesh;
  const int near = FaceTowards(shared, {0, 0, -1});
  ASSERT_GE(near, 0);

  // A 2 m square from x = -1.3 to 0.7 covers the left box's near face and 0.6 of the right's.
  painter.SetTextureProperty("_DecalTex");
  painter.SetSize(2);
  ASSERT_TRUE(painter.Stamp(car, {-0.3f, 0, -3}, Quat::Identity(), &decal));
  const double leftShare = PaintedInTile(*Layer(left), near), rightShare = PaintedInTile(*Layer(right), near);
  const double tile = (kLayer / 3) * (kLayer / 2);
  EXPECT_NEAR(leftShare / tile, 1.0, 0.1);
  EXPECT_NEAR(rightShare / tile, 0.6, 0.1) << "each place of the one mesh seen where it is";

  // The mesh moved 3 m up (both places with it): a stamp there finds it.
  eng::Mesh& mesh = left.Owner().Get<eng::MeshFilter>()->OwnMesh();
  for (Vec3& p : mesh.positions) p.y += 3;
  mesh.MarkChanged();
  painter.SetTextureProperty("_DecalTex");
  painter.SetSize(0.5f);
  painter.SetColor({1, 0, 0, 1});
  ASSERT_TRUE(painter.Stamp(car, {-0.6f, 3, -3}, Quat::Identity(), &decal));
  const eng::Texture& layer = *Layer(left);
  int red = 0;
  for (int y = 0; y < layer.Height(); ++y)
    for (int x = 0; x < layer.Width(); ++x) red += layer.GetPixel32(x, y) == Color32{255, 0, 0, 255};
  EXPECT_NEAR(red / tile, 0.25, 0.1) << "the stamp saw the mesh where it was";
}

struct AimCase {
  const char* name;
  float size;
  float angle;
  bool leftPainted;  // the box on the spot's left (−x) takes the picture's opaque left half
};

class DecalAim : public DecalPaint, public ::testing::WithParamInterface<AimCase> {};

TEST_P(DecalAim, MirrorAndAngleTurnThePictureAboutTheSpotAxis) {
  const AimCase& c = GetParam();
  eng::Texture half(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 4; ++x) half.SetPixel32(x, y, {255, 255, 255, 255});
  eng::SceneObject& car = rt().CreateObject("Car");
  eng::MeshRenderer& left = TiledBoxAt("Left", {-0.3f, 0, 0}, {0.4f, 0.4f, 0.4f}, &car);
  eng::MeshRenderer& right = TiledBoxAt("Right", {0.3f, 0, 0}, {0.4f, 0.4f, 0.4f}, &car);
  painter.SetTextureProperty("_DecalTex");
  painter.SetSize(c.size);
  painter.SetAngle(c.angle);
  ASSERT_TRUE(painter.Stamp(car, {0, 0, -3}, Quat::Identity(), &half));
  EXPECT_EQ(PaintedPixels(*Layer(left)) > 0, c.leftPainted);
  EXPECT_EQ(PaintedPixels(*Layer(right)) > 0, !c.leftPainted);
}

INSTANTIATE_TEST_SUITE_P(Aims, DecalAim,
                         ::testing::Values(AimCase{"Plain", 1.2f, 0, true}, AimCase{"Mirrored", -1.2f, 0, false},
                                           AimCase{"HalfTurn", 1.2f, 180, false},
                                           AimCase{"MirroredHalfTurn", -1.2f, 180, true}),
                         CaseName());

struct EraseCase {
  const char* name;
  float alpha;
  float expectedRed;  // of a texel fully painted red over blue
  Path path;
};

class DecalErase : public DecalPaintOn<EraseCase> {};

TEST_P(DecalErase, BlendsTheUnpaintedPictureBackByTheAlpha) {
  const EraseCase& c = GetParam();
  eng::Texture blue(16, 16);
  blue.Fill({0, 0, 255, 255});
  material.SetMainTexture(&blue);
  eng::MeshRenderer& box = TiledBoxAt("Box", {0, 0, 0});
  painter.SetSize(0.5f);
  painter.SetColor({1, 0, 0, 1});
  ASSERT_TRUE(painter.Stamp(box.Owner(), {0, 0, -3}, Quat::Identity(), &decal));
  eng::Texture* layer = box.Material()->MainTexture();
  ASSERT_NE(layer, nullptr);
  ASSERT_TRUE(layer->IsRenderTarget());
  const std::vector<uint8_t> unpainted = *painter.UnpaintedOf(*box.Material(), "_MainTex");
  EXPECT_EQ(unpainted[2], 255) << "the old picture is the unpainted one";

  // Find one painted texel, then erase a larger footprint over it.
  int px = -1, py = -1;
  for (int y = 0; y < kLayer && px < 0; ++y)
    for (int x = 0; x < kLayer && px < 0; ++x)
      if (layer->GetPixel32(x, y).r == 255) px = x, py = y;
  ASSERT_GE(px, 0);
  painter.SetTextureProperty("_MainTex");
  painter.SetSize(0.8f);
  painter.SetAlpha(c.alpha);
  ASSERT_TRUE(painter.Erase(box.Owner(), {0, 0, -3}, Quat::Identity(), &decal));
  const Color e = layer->GetPixel(px, py);
  EXPECT_NEAR(e.r, c.expectedRed, 0.01f);
  EXPECT_NEAR(e.b, 1 - c.expectedRed, 0.01f);
  if (c.alpha == 1) {
    EXPECT_EQ(layer->Pixels(), unpainted) << "a full erase restores every texel";
  }
}

INSTANTIATE_TEST_SUITE_P(Strengths, DecalErase,
                         ::testing::Values(EraseCase{"Full", 1, 0, Path::Cpu}, EraseCase{"Half", 0.5f, 0.5f, Path::Cpu},
                                           EraseCase{"None", 0, 1, Path::Cpu}, EraseCase{"FullOnGpu", 1, 0, Path::Gpu},
                                           EraseCase{"HalfOnGpu", 0.5f, 0.5f, Path::Gpu},
                                           EraseCase{"NoneOnGpu", 0, 1, Path::Gpu}),
                         CaseName());

TEST_P(DecalPaintBoth, OptionsReturnToTheirDefaultsAfterAStampButNotAfterAnErase) {
  eng::MeshRenderer& box = TiledBoxAt("Box", {0, 0, 0});
  auto set = [&]() -> const eng::DecalOptions& {
    painter.SetTextureProperty("_DecalTex");
    painter.SetSize(0.3f);
    painter.SetColor({0, 1, 0, 0.5f});
    painter.SetAngle(45);
    return painter.SetAlpha(0.25f);
  };
  const eng::DecalOptions& returned = set();
  EXPECT_EQ(&returned, &painter.Options()) << "each setter returns the one option set";
  ASSERT_TRUE(painter.Erase(box.Owner(), {0, 0, -3}, Quat::Identity(), &decal));
  EXPECT_EQ(painter.Options().textureProperty, "_DecalTex");
  EXPECT_EQ(painter.Options().size, 0.3f);
  EXPECT_EQ(painter.Options().color, Color(0, 1, 0, 0.5f));
  EXPECT_EQ(painter.Options().angleDegrees, 45);
  EXPECT_EQ(painter.Options().alpha, 0.25f);

  ASSERT_TRUE(painter.Stamp(box.Owner(), {0, 0, -3}, Quat::Identity(), &decal));
  const eng::DecalOptions defaults;
  EXPECT_EQ(painter.Options().textureProperty, "_MainTex");
  EXPECT_EQ(painter.Options().size, 1);
  EXPECT_EQ(painter.Options().color, Color::White());
  EXPECT_EQ(painter.Options().angleDegrees, 0);
  EXPECT_EQ(painter.Options().alpha, 1);
  EXPECT_EQ(painter.Options().textureProperty, defaults.textureProperty);

  // A refused stamp resets them too, so stale values never reach the next one.
  set();
  EXPECT_FALSE(painter.Stamp(box.Owner(), {0, 0, -3}, Quat::Identity(), nullptr));
  EXPECT_EQ(painter.Options().size, 1);
}

INSTANTIATE_TEST_SUITE_P(Paths, DecalPaintBoth, kBothPaths, CaseName());

// A car's body and roof are laid out side by side in one texture space and stored as one picture:
// once shared, a stamp across both lands in the same layer, and a later stamp keeps using it.
TEST_P(DecalPaintBoth, PartsSharingALayerPaintOnePicture) {
  eng::SceneObject& car = rt().CreateObject("Car");
  eng::MeshRenderer& body = TiledBoxAt("Body", {-0.6f, 0, 0}, {1, 1, 1}, &car);
  eng::MeshRenderer& roof = TiledBoxAt("Roof", {0.6f, 0, 0}, {1, 1, 1}, &car);
  eng::Material roofMaterial{"Standard"};
  roof.SetSharedMaterial(&roofMaterial);
  // The roof's texture space is the top tile row only, the body's the bottom one.
  for (eng::MeshRenderer* r : {&body, &roof}) {
    eng::Mesh& mesh = r->Owner().Get<eng::MeshFilter>()->OwnMesh();
    for (eng::Vec2& uv : mesh.uvs) uv.y = uv.y * 0.5f + (r == &roof ? 0.5f : 0.0f);
    mesh.MarkChanged();
  }

  ASSERT_EQ(painter.ShareLayer(car, "_DecalTex"), 2);
  ASSERT_NE(Layer(body), nullptr);
  EXPECT_EQ(Layer(body), Layer(roof));
  EXPECT_EQ(painter.LayerOf(material, "_DecalTex"), painter.LayerOf(roofMaterial, "_DecalTex"));

  painter.SetTextureProperty("_DecalTex");
  painter.SetSize(2.0f);
  ASSERT_TRUE(painter.Stamp(car, {0, 0, -3}, Quat::Identity(), &decal));
  eng::Texture* layer = Layer(body);
  EXPECT_EQ(Layer(roof), layer) << "a stamp must not give a sharing part a layer of its own";
  // Both parts' front faces are painted, each in its own half of the one picture.
  int bottom = 0, top = 0;
  for (int y = 0; y < layer->Height(); ++y)
    for (int x = 0; x < layer->Width(); ++x)
      if (layer->GetPixel32(x, y).a > 0) ++(y < layer->Height() / 2 ? bottom : top);
  EXPECT_GT(bottom, 0);
  EXPECT_GT(top, 0);
  // Sharing again keeps the painted layer.
  EXPECT_EQ(painter.ShareLayer(car, "_DecalTex"), 2);
  EXPECT_EQ(Layer(body), layer);
  EXPECT_EQ(PaintedPixels(*layer), bottom + top);
}

TEST_F(DecalPaint, AnAlphaZeroStampPreparesTheLayerWithoutPainting) {
  eng::MeshRenderer& box = TiledBoxAt("Box", {0, 0, 0});
  painter.SetTextureProperty("_DecalTex");
  painter.SetAlpha(0);
  ASSERT_TRUE(painter.Stamp(box.Owner(), {0, 0, -3}, Quat::Identity(), &decal));
  ASSERT_NE(Layer(box), nullptr);
  EXPECT_EQ(PaintedPixels(*Layer(box)), 0);
  // The next stamp paints into the same layer.
  eng::Texture* first = Layer(box);
  painter.SetTextureProperty("_DecalTex");
  ASSERT_TRUE(painter.Stamp(box.Owner(), {0, 0, -3}, Quat::Identity(), &decal));
  EXPECT_EQ(Layer(box), first);
  EXPECT_GT(PaintedPixels(*first), 0);
}

struct RefusalCase {
  const char* name;
  int layerSize;
  bool dropUvs;
  bool noDecal;
  float size;
  bool badIndices;
  const char* logged;
};

class DecalRefusal : public DecalPaint, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(DecalRefusal, IsLoggedAndNeverPaints) {
  const RefusalCase& c = GetParam();
  DecalPainter p(c.layerSize);
  eng::MeshRenderer& box = TiledBoxAt("Box", {0, 0, 0});
  eng::Mesh& mesh = box.Owner().Get<eng::MeshFilter>()->OwnMesh();
  if (c.dropUvs) mesh.uvs.clear();
  if (c.badIndices)
    for (uint32_t& i : mesh.indices) i += 1000;
  p.SetTextureProperty("_DecalTex");
  p.SetSize(c.size);
  const bool painted = p.Stamp(box.Owner(), {0, 0, -3}, Quat::Identity(), c.noDecal ? nullptr : &decal);
  if (c.badIndices) {
    // Triangles that name missing vertices are skipped; the layer is still made, blank.
    EXPECT_TRUE(painted);
    EXPECT_EQ(PaintedPixels(*Layer(box)), 0);
    return;
  }
  EXPECT_FALSE(painted);
  EXPECT_EQ(box.Material()->GetTexture("_DecalTex"), nullptr);
  EXPECT_TRUE(log.Contains(eng::LogLevel::Warning, c.logged)) << "logged: " << (log.Lines().empty() ? "" : log.Lines().back().message);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, DecalRefusal,
    ::testing::Values(
        RefusalCase{"NoTextureCoordinates", kLayer, true, false, 1, false,
                    "DecalPainter: stamp skips /Box: its mesh has no texture coordinates"},
        RefusalCase{"ZeroLayer", 0, false, false, 1, false, "DecalPainter: stamp on /Box refused: paint layer size 0"},
        RefusalCase{"NoDecal", kLayer, false, true, 1, false, "DecalPainter: stamp on /Box without a decal picture"},
        RefusalCase{"ZeroSize", kLayer, false, false, 0, false, "DecalPainter: stamp on /Box refused: decal size 0"},
        RefusalCase{"IndicesPastTheVertices", kLayer, false, false, 1, true, ""}),
    CaseName());

class DecalPaintOnGl : public GlRenderTest {};

// The tuning reads paint back from the GPU when there is one, so a layer painted on the CPU must
// reach its GPU copy once it is shown.
TEST_F(DecalPaintOnGl, ALayerPaintedOnTheCpuIsWhatTheGpuShowsAndReadsBack) {
  eng::Material unlit("Unlit/Texture");
  eng::MeshRenderer& box = Box("Box", {0, 0, 3}, &unlit);
  TiledBox(box.Owner().Get<eng::MeshFilter>()->OwnMesh(), {1, 1, 1});
  MakeCamera("Camera", {0, 0, 0});
  eng::Texture decal(8, 8);
  decal.Fill({255, 255, 255, 255});
  DecalPainter painter(kLayer);
  painter.SetCpuOnly(true);
  painter.SetColor({0, 1, 0, 1});
  ASSERT_TRUE(painter.Stamp(box.Owner(), {0, 0, 0}, Quat::Identity(), &decal));
  auto* layer = dynamic_cast<eng::RenderTexture*>(box.Material()->MainTexture());
  ASSERT_NE(layer, nullptr);
  Frame();
  eng::Texture back;
  ASSERT_TRUE(Gl().ReadBack(*layer, back));
  EXPECT_EQ(back.Pixels(), layer->Pixels());
  // Painted again, the next frame shows the new picture.
  painter.SetColor({0, 0, 1, 1});
  ASSERT_TRUE(painter.Stamp(box.Owner(), {0, 0, 0}, Quat::Identity(), &decal));
  Frame();
  ASSERT_TRUE(Gl().ReadBack(*layer, back));
  EXPECT_EQ(back.Pixels(), layer->Pixels());
  // Read back before any frame has shown the last stamp (the tuning applies straight after one).
  painter.SetCpuOnly(true);
  painter.SetColor({1, 0, 1, 1});
  ASSERT_TRUE(painter.Stamp(box.Owner(), {0, 0, 0}, Quat::Identity(), &decal));
  ASSERT_TRUE(Gl().ReadBack(*layer, back));
  EXPECT_EQ(back.Pixels(), layer->Pixels());
}

class DecalPaintOnGpu : public DecalPaint {
public:
  void SetUp() override { PaintOnGpu(); }
};

// A small car-like target: a body lying along x (a cylinder, whose caps and side share texture
// space, so texels have more than one triangle), a cabin box that hides part of it from above,
// under a turned, unevenly scaled root; each part has its own material over a checker picture.
struct TestCar {
  eng::SceneObject* root = nullptr;
  std::vector<std::unique_ptr<eng::Material>> materials;
};

TestCar BuildTestCar(eng::Runtime& rt, const std::string& name, const eng::Texture& checker) {
  TestCar car;
  car.root = &rt.CreateObject(name);
  car.root->SetLocalEuler({0, 20, 0});
  car.root->SetLocalScale({1.2f, 1, 0.9f});
  auto part = [&](const std::string& n, Vec3 position, Vec3 euler) -> eng::Mesh& {
    eng::SceneObject& o = rt.CreateObject(n, car.root);
    o.SetLocalPosition(position);
    o.SetLocalEuler(euler);
    car.materials.push_back(std::make_unique<eng::Material>("Standard"));
    car.materials.back()->SetMainTexture(const_cast<eng::Texture*>(&checker));
    o.Add<eng::MeshRenderer>().SetSharedMaterial(car.materials.back().get());
    return o.Add<eng::MeshFilter>().OwnMesh();
  };
  eng::shapes::Cylinder(part("Body", {0, 0, 0}, {0, 0, 90}), 0.5f, 2.0f, 32);
  eng::shapes::Box(part("Cabin", {0.2f, 0.6f, 0}, {0, 10, 0}), {0.8f, 0.5f, 0.7f});
  return car;
}

// The same stamps and erases on a CPU-only painter and a GPU painter give the same texels, but
// for texels on the very edge of a footprint or a triangle, where the two rasterisers may round
// a centre to either side.
TEST_F(DecalPaintOnGpu, CpuAndGpuPaintersGiveTheSameTexels) {
  eng::Texture checker(32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      checker.SetPixel32(x, y, ((x / 4 + y / 4) % 2) ? Color32{230, 230, 230, 255} : Color32{40, 60, 200, 255});
  // A picture with colour and alpha that vary across it, so sampling differences would show.
  eng::Texture picture(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const float dx = (static_cast<float>(x) - 7.5f) / 8, dy = (static_cast<float>(y) - 7.5f) / 8;
      const float a = std::clamp(1.2f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
      picture.SetPixel(x, y, {static_cast<float>(x) / 15, 1 - static_cast<float>(y) / 15, 0.5f, a});
    }
  TestCar onCpu = BuildTestCar(rt(), "OnCpu", checker);
  TestCar onGpu = BuildTestCar(rt(), "OnGpu", checker);
  DecalPainter cpu(kLayer);
  cpu.SetCpuOnly(true);

  struct Step {
    const char* property;
    Vec3 spot;
    Vec3 lookAt;
    float size, angle;
    Color color;
    float alpha;
    bool erase;
  };
  const Step steps[] = {
      {"_MainTex", {0, 0.3f, -3}, {0, 0.1f, 0}, 1.1f, 0, {1, 0, 0, 1}, 1, false},
      {"_MainTex", {-2, 2.5f, -1}, {0, 0.3f, 0}, -0.9f, 30, {0, 1, 0, 0.7f}, 1, false},
      {"_MainTex", {3, 0.5f, 0.5f}, {0, 0, 0}, 1.6f, 200, {0.2f, 0.4f, 1, 1}, 0.6f, false},
      {"_DecalTex", {0.3f, 3, -0.8f}, {0.1f, 0, 0.1f}, 1.4f, 75, {1, 1, 0, 1}, 1, false},
      {"_MainTex", {0.5f, 0.4f, -3}, {0, 0.1f, 0}, 0.7f, 10, {1, 1, 1, 1}, 0.7f, true},
      {"_DecalTex", {0.3f, 3, -0.6f}, {0.1f, 0, 0.1f}, 0.5f, 0, {1, 1, 1, 1}, 1, true},
  };
  for (DecalPainter* p : {&cpu, &painter}) {
    eng::SceneObject& car = *(p == &cpu ? onCpu : onGpu).root;
    for (const Step& st : steps) {
      p->SetTextureProperty(st.property);
      p->SetSize(st.size);
      p->SetAngle(st.angle);
      p->SetColor(st.color);
      p->SetAlpha(st.alpha);
      const Quat aim = Quat::LookRotation(st.lookAt - st.spot);
      ASSERT_TRUE(st.erase ? p->Erase(car, st.spot, aim, &picture) : p->Stamp(car, st.spot, aim, &picture));
    }
  }
  EXPECT_FALSE(cpu.LastPaintedOnGpu());
  EXPECT_TRUE(painter.LastPaintedOnGpu());

  for (size_t m = 0; m < onCpu.root->Children().size(); ++m)
    for (const char* property : {"_MainTex", "_DecalTex"}) {
      // The painters paint each renderer's own copy of its material.
      eng::Material& ma = *onCpu.root->Children()[m]->Get<eng::MeshRenderer>()->Material();
      eng::Material& mb = *onGpu.root->Children()[m]->Get<eng::MeshRenderer>()->Material();
      SCOPED_TRACE(std::string(onCpu.root->Children()[m]->Name()) + " " + property);
      const eng::Texture* a = cpu.LayerOf(ma, property);
      const eng::Texture* b = painter.LayerOf(mb, property);
      ASSERT_NE(a, nullptr);
      ASSERT_NE(b, nullptr);
      const std::vector<uint8_t>* unpainted = cpu.UnpaintedOf(ma, property);
      int changed = 0, close = 0, apart = 0;
      for (size_t i = 0; i < a->Pixels().size(); i += 4) {
        int worst = 0;
        bool touched = false;
        for (size_t c = 0; c < 4; ++c) {
          worst = std::max(worst, std::abs(a->Pixels()[i + c] - b->Pixels()[i + c]));
          touched = touched || a->Pixels()[i + c] != (*unpainted)[i + c] || b->Pixels()[i + c] != (*unpainted)[i + c];
        }
        changed += touched;
        if (worst > 3) ++apart;
        else if (worst > 0) ++close;
      }
      EXPECT_GT(changed, 50) << "the stamps reach this layer";
      // Inside a footprint the two differ by rounding only; texels whose centres sit on an edge
      // may be painted by one and not the other.
      EXPECT_LE(apart, changed / 100) << close << " texels within 3 of " << changed << " changed";
    }
}

// The tuning reads paint back through the renderer; nothing else should pay for a read-back.
TEST_F(DecalPaintOnGpu, AGpuLayerReadsBackLazilyAndKeepsItsPaintWhenTheRendererGoes) {
  eng::MeshRenderer& box = TiledBoxAt("Box", {0, 0, 3});
  MakeCamera("Camera", {0, 0, 0});
  painter.SetTextureProperty("_DecalTex");
  painter.SetSize(0.5f);
  painter.SetColor({1, 0, 0, 1});
  ASSERT_TRUE(painter.Stamp(box.Owner(), {0, 0, 0}, Quat::Identity(), &decal));
  ASSERT_TRUE(painter.LastPaintedOnGpu());
  auto* layer = dynamic_cast<eng::RenderTexture*>(Layer(box));
  ASSERT_NE(layer, nullptr);
  EXPECT_TRUE(layer->GpuNewer());
  Frame();  // drawing the layer fetches nothing
  EXPECT_TRUE(layer->GpuNewer());

  eng::Texture back;
  ASSERT_TRUE(eng::InstalledRenderer(rt())->ReadBack(*layer, back));
  EXPECT_TRUE(layer->GpuNewer()) << "a read-back into another texture leaves the layer's CPU pixels alone";
  const int painted = PaintedPixels(back);
  EXPECT_GT(painted, 0);
  EXPECT_EQ(layer->Pixels(), back.Pixels()) << "the CPU pixels, once asked for, are the GPU picture";
  EXPECT_FALSE(layer->GpuNewer());

  // Painted again on the GPU, then the renderer goes: the paint stays in the CPU pixels, and the
  // next stamp (on the CPU now) paints on top of it.
  painter.SetTextureProperty("_DecalTex");
  painter.SetSize(0.5f);
  ASSERT_TRUE(painter.Stamp(box.Owner(), {0.25f, 0, 0}, Quat::Identity(), &decal));
  eng::UninstallRenderer(rt());
  EXPECT_FALSE(layer->GpuNewer());
  const int twice = PaintedPixels(*layer);
  EXPECT_GT(twice, painted);
  painter.SetTextureProperty("_DecalTex");
  painter.SetSize(0.5f);
  ASSERT_TRUE(painter.Stamp(box.Owner(), {-0.25f, 0, 0}, Quat::Identity(), &decal));
  EXPECT_FALSE(painter.LastPaintedOnGpu());
  EXPECT_GT(PaintedPixels(*layer), twice);
}

TEST(DecalPainterSize, LayerSizesAreCappedBeforeAnythingIsAllocated) {
  EXPECT_EQ(DecalPainter(1 << 30).LayerSize(), eng::kMaxPaintLayerSize);
  EXPECT_EQ(DecalPainter(-5).LayerSize(), 0);
  EXPECT_EQ(DecalPainter(512).LayerSize(), 512);
}

}  // namespace
}  // namespace rendertest
