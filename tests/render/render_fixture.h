// Shared render test fixture: a runtime over a temp content folder with the render types entered,
// a log capture, and helpers that place meshes, cameras and lights.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

#include "engine/log.h"
#include "engine/mesh_shapes.h"
#include "engine/render.h"
#include "engine/runtime.h"

#include "support/test_support.h"

namespace rendertest {

using testsupport::CaseName;
using testsupport::PrintTo;

/// This suite's content folders.
class TempContent : public testsupport::TempContent {
public:
  TempContent() : testsupport::TempContent("render") {}
};

class RenderTest : public ::testing::Test {
public:
  RenderTest() {
    eng::log::SetEcho(false);
    eng::RegisterRenderTypes();
    runtime_ = std::make_unique<eng::Runtime>(eng::RuntimeConfig{content.Dir(), 48});
  }
  ~RenderTest() override { runtime_.reset(); }

  eng::Runtime& rt() { return *runtime_; }
  void Frame() { rt().Frame(1.0 / 60.0); }

  /// An object showing a unit box (own mesh) at `position`, with `material` when given.
  eng::MeshRenderer& Box(const std::string& name, eng::Vec3 position, eng::Material* material = nullptr, int layer = 0) {
    eng::SceneObject& o = rt().CreateObject(name);
    o.SetLocalPosition(position);
    o.SetLayer(layer);
    eng::shapes::Box(o.Add<eng::MeshFilter>().OwnMesh(), {1, 1, 1});
    eng::MeshRenderer& r = o.Add<eng::MeshRenderer>();
    if (material) r.SetSharedMaterial(material);
    return r;
  }

  /// A camera at `position` looking along +z.
  eng::Camera& MakeCamera(const std::string& name, eng::Vec3 position) {
    eng::SceneObject& o = rt().CreateObject(name);
    o.SetLocalPosition(position);
    return o.Add<eng::Camera>();
  }

  eng::LogCapture log;
  TempContent content;

private:
  std::unique_ptr<eng::Runtime> runtime_;
};


}  // namespace rendertest
