// A UI image showing a picture made at run time: the quad it hands the renderer carries that texture
// and the sprite's part of it, and a freed picture falls back to the image's own resource.
#include <memory>

#include "engine/draw2d.h"
#include "engine/input.h"
#include "engine/ui.h"
#include "render_fixture.h"

namespace rendertest {
namespace {

namespace ui = eng::ui;

TEST_F(RenderTest, AnImageShowsAPictureMadeAtRunTimeUntilItIsFreed) {
  eng::InstallUi(rt());
  eng::SceneObject& canvas = rt().CreateObject("Canvas");
  canvas.Add<ui::Canvas>();
  ui::Image& image = rt().CreateObject("Picture", &canvas).Add<ui::Image>();
  image.sprite = "Hud/Placeholder";
  auto made = std::make_unique<eng::Texture>(64, 32);
  image.spriteObject.texture = eng::Ref<const eng::Texture>(made.get());
  image.spriteObject.rect = {16, 0, 32, 32};  // a part, not the whole
  const eng::DrawList& list = rt().Single<eng::DrawList>();

  Frame();
  ASSERT_EQ(list.Commands().size(), 1u);
  EXPECT_EQ(list.Quad(0).texture, made.get());
  EXPECT_TRUE(list.Quad(0).texturePath.empty());
  EXPECT_FLOAT_EQ(list.Quad(0).uv.x, 0.25f);
  EXPECT_FLOAT_EQ(list.Quad(0).uv.width, 0.5f);
  EXPECT_FLOAT_EQ(list.Quad(0).uv.height, 1.0f);

  made.reset();
  Frame();
  ASSERT_EQ(list.Commands().size(), 1u);
  EXPECT_EQ(list.Quad(0).texture, nullptr) << "a freed picture is never drawn";
  EXPECT_EQ(list.Quad(0).texturePath, "Hud/Placeholder");
  EXPECT_FLOAT_EQ(list.Quad(0).uv.width, 1.0f);
}

}  // namespace
}  // namespace rendertest
