// The brush pictures paint mode stamps: every one the content holds loads as a square texture with a
// shape on a clear ground, so a stamp leaves a picture and not a filled square or nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "GameTypes.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/texture.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// The loop counts pixels by kind for each picture and then judges the totals, so a broken picture
// fails with numbers and not with thousands of single pixel errors. The folder is walked rather
// than a list of names, which means a newly added brush is held to the same rules without a change
// here.
TEST(BrushPictures, EachLoadsAsAWhiteShapeOnClear) {
  eng::log::SetEcho(false);
  RegisterGameTypes();
  auto runtime = std::make_unique<eng::Runtime>(eng::RuntimeConfig{testsupport::GameContentDir()});
  const fs::path resources = fs::path(testsupport::GameContentDir()) / "resources";
  std::set<std::string> categories;
  int brushes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(resources / "Textures" / "Brushes")) {
    if (entry.path().extension() != ".json") continue;
    // Load takes a path relative to the resources folder without its extension, so
    // resources/Textures/Brushes/A/b.json is asked for as Textures/Brushes/A/b.
    const std::string path = fs::relative(entry.path(), resources).replace_extension().generic_string();
    SCOPED_TRACE(path);
    categories.insert(entry.path().parent_path().filename().string());
    ++brushes;
    eng::Texture* texture = runtime->Load<eng::Texture>(path);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->Width(), 128);
    ASSERT_EQ(texture->Height(), 128);
    EXPECT_EQ(texture->wrapMode, eng::WrapMode::Clamp) << "a clamped stamp ends at the picture's edge";
    int opaque = 0, clear = 0, soft = 0, edge = 0, tinted = 0;
    for (int y = 0; y < texture->Height(); ++y) {
      for (int x = 0; x < texture->Width(); ++x) {
        const eng::Color32 c = texture->GetPixel32(x, y);
        // The bitwise AND is 255 only when all three channels are 255; 255, 254, 255 gives 254 and
        // counts as tinted. Fully clear pixels are held to this as well.
        tinted += (c.r & c.g & c.b) != 255;
        opaque += c.a == 255;
        clear += c.a == 0;
        soft += c.a > 0 && c.a < 255;
        const bool border = x == 0 || y == 0 || x == texture->Width() - 1 || y == texture->Height() - 1;
        edge += border && c.a > 0;
      }
    }
    EXPECT_EQ(tinted, 0) << "white everywhere, so the paint colour tints it";
    // A picture has 128 x 128 = 16384 pixels, so 500 is about 3% of it.
    EXPECT_GT(opaque, 500) << "a shape to stamp";
    EXPECT_GT(clear, 500) << "ground around it";
    EXPECT_GT(soft, 20) << "anti-aliased edges";
    EXPECT_EQ(edge, 0) << "the shape stays inside the picture";
  }
  // Without these minimums an empty folder would pass, since the loop would have nothing to check.
  EXPECT_GE(brushes, 24);
  EXPECT_GE(categories.size(), 4u);
  runtime.reset();
  eng::log::SetEcho(true);
}

}  // namespace
