// Shared fixture of the brush engine tests: a paint camera with its brush spot and preview
// projector, and a one-metre box "car" whose faces each own a tile of texture space, so paint on
// one face can be counted apart from the others.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GameTypes.h"
#include "engine/controls.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/material.h"
#include "engine/mesh.h"
#include "engine/mesh_shapes.h"
#include "engine/render_components.h"
#include "engine/runtime.h"
#include "paint/BrushPaint.h"
#include "support/test_support.h"

namespace painttest {

using eng::Vec3;

// A box whose six faces each own a tile of texture space (three across, two up).
inline void TiledBox(eng::Mesh& mesh, Vec3 size) {
  eng::shapes::Box(mesh, size);
  for (size_t v = 0; v < mesh.uvs.size(); ++v) {
    const int face = static_cast<int>(v / 4);
    mesh.uvs[v] = {(static_cast<float>(face % 3) + mesh.uvs[v].x) / 3.0f, (static_cast<float>(face / 3) + mesh.uvs[v].y) / 2.0f};
  }
  mesh.MarkChanged();
}

class PaintTest : public ::testing::Test {
protected:
  PaintTest() : decal(16, 16) {
    eng::log::SetEcho(false);
    decal.Fill({255, 255, 255, 255});
    RegisterGameTypes();
    runtime_ = std::make_unique<eng::Runtime>(eng::RuntimeConfig{content_.Dir()});

    camera = &rt().CreateObject("PaintCamera");
    camera->SetPosition({0, 0, -3});
    camera->Add<eng::Camera>();
    spot = &rt().CreateObject("Brush", camera);
    eng::SceneObject& preview = rt().CreateObject("Preview", spot);
    projector = &preview.Add<eng::Projector>();
    projector->material = &previewMaterial;
    paint = &camera->Add<BrushPaint>();
    paint->Brush = spot;
    paint->brush = {&decal};

    car = &rt().CreateObject("Car");
    body = &rt().CreateObject("Body", car);
    TiledBox(body->Add<eng::MeshFilter>().OwnMesh(), {1, 1, 1});
    body->Add<eng::MeshRenderer>().SetSharedMaterial(&bodyMaterial);
    body->Add<PaintObject>();
    Frame();  // start: the brush engine finds its projector
  }
  ~PaintTest() override {
    runtime_.reset();
    eng::log::SetEcho(true);
  }

  eng::Runtime& rt() { return *runtime_; }
  eng::Input& Input() { return rt().Single<eng::Input>(); }
  /// One frame of 1/60 s, with the input's new frame begun first (as the host does).
  void Frame() {
    Input().BeginFrame();
    if (beforeFrame) beforeFrame();
    rt().Frame(1.0 / 60.0);
  }

  /// The paint layer of the body; null before the first stamp.
  eng::Texture* Layer() { return body->Get<eng::MeshRenderer>()->Material()->GetTexture("_DecalTex"); }
  /// The tile of the face whose outward normal is `normal`.
  int Face(Vec3 normal) {
    const eng::Mesh& mesh = *body->Get<eng::MeshFilter>()->mesh;
    for (size_t v = 0; v < mesh.normals.size(); v += 4)
      if (mesh.normals[v].Dot(normal) > 0.99f) return static_cast<int>(v / 4);
    return -1;
  }
  /// Texels of a face's tile with any paint (alpha above zero: the unpainted layer is clear).
  int PaintedOn(Vec3 normal) {
    const eng::Texture& t = *Layer();
    const int face = Face(normal), w = t.Width() / 3, h = t.Height() / 2;
    int painted = 0;
    for (int y = (face / 3) * h; y < (face / 3 + 1) * h; ++y)
      for (int x = (face % 3) * w; x < (face % 3 + 1) * w; ++x)
        if (t.GetPixel32(x, y).a > 0) ++painted;
    return painted;
  }
  int TileTexels() { return (Layer()->Width() / 3) * (Layer()->Height() / 2); }

  eng::Texture decal;
  eng::Material previewMaterial{"Projector/Brush"};
  eng::Material bodyMaterial{"Standard"};
  eng::SceneObject* camera = nullptr;
  eng::SceneObject* spot = nullptr;
  eng::Projector* projector = nullptr;
  BrushPaint* paint = nullptr;
  eng::SceneObject* car = nullptr;
  eng::SceneObject* body = nullptr;
  std::function<void()> beforeFrame;  // sets this frame's input
  eng::LogCapture log;

private:
  testsupport::TempContent content_{"paint"};
  std::unique_ptr<eng::Runtime> runtime_;
};

}  // namespace painttest
