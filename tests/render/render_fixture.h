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

namespace rendertest {

/// A content folder for one test under the build tree, removed afterwards.
class TempContent {
public:
  TempContent() {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(ZEV_TEST_BINARY_DIR) / "test-tmp";
    fs::create_directories(root);
    std::string pattern = (root / "render-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
    base_ = pattern;
    fs::create_directories(base_ / "content");
  }
  ~TempContent() {
    std::error_code ignored;
    std::filesystem::remove_all(base_, ignored);
  }
  TempContent(const TempContent&) = delete;
  TempContent& operator=(const TempContent&) = delete;

  std::string Dir() const { return (base_ / "content").string(); }
  std::string Path(const std::string& relative) const { return (base_ / "content" / relative).string(); }
  void Write(const std::string& relativePath, const std::string& bytes) const {
    const std::filesystem::path p = base_ / "content" / relativePath;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }

private:
  std::filesystem::path base_;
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

/// Failure output names a case of a table by its `name` (bring it in with `using rendertest::PrintTo`).
template <class Case>
  requires requires(const Case& c) { std::string(c.name); }
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

/// Readable names for parameterised cases by their `name` member.
struct CaseName {
  template <class P>
  std::string operator()(const ::testing::TestParamInfo<P>& info) const {
    return info.param.name;
  }
};

}  // namespace rendertest
