// CPU textures: pixel access from the bottom-left, PNG decoding of other colour types and
// orientation, encode/decode round trips, bad files, pictures named by resource files, sampling.
#include "engine/reflect_codec.h"
#include "engine/texture.h"

#include "render_fixture.h"

namespace rendertest {
namespace {

using eng::Color;
using eng::Color32;
using eng::Texture;

// 2×2 RGB, top row red then green, bottom row blue then white.
const uint8_t kRgbCorners[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xfd, 0xd4, 0x9a,
    0x73, 0x00, 0x00, 0x00, 0x12, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xc0,
    0x00, 0xc2, 0x0c, 0xff, 0x81, 0x00, 0x00, 0x1f, 0xee, 0x05, 0xfb, 0x0b, 0xd9, 0x68, 0x8b, 0x00,
    0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
// 2×1 8-bit grey: 0x40 then 0xc0.
const uint8_t kGreyPair[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x00, 0x00, 0x00, 0x00, 0xd1, 0x49, 0x20,
    0x56, 0x00, 0x00, 0x00, 0x0b, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x70, 0x38, 0x00, 0x00,
    0x01, 0x43, 0x01, 0x01, 0x05, 0x11, 0x77, 0x7c, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44,
    0xae, 0x42, 0x60, 0x82};

// N is deduced from the array itself, so the copy keeps the zero bytes inside a PNG and nobody
// passes a length. A pointer would lose that size.
template <size_t N>
std::vector<uint8_t> Bytes(const uint8_t (&a)[N]) {
  return {a, a + N};
}

// The file stores its top row first, so decoding has to reverse the rows: red and green, first in
// the file, end up at y = 1.
TEST(TexturePng, DecodesWithTheBottomRowFirst) {
  Texture t;
  ASSERT_TRUE(t.LoadPng(Bytes(kRgbCorners)));
  ASSERT_EQ(t.Width(), 2);
  ASSERT_EQ(t.Height(), 2);
  EXPECT_EQ(t.GetPixel32(0, 0), Color32(0, 0, 255, 255));
  EXPECT_EQ(t.GetPixel32(1, 0), Color32(255, 255, 255, 255));
  EXPECT_EQ(t.GetPixel32(0, 1), Color32(255, 0, 0, 255));
  EXPECT_EQ(t.GetPixel32(1, 1), Color32(0, 255, 0, 255));
}

// The one grey sample is repeated in red, green and blue; the file has no alpha, so 255 is filled
// in.
TEST(TexturePng, ExpandsGreyToOpaqueRgba) {
  Texture t;
  ASSERT_TRUE(t.LoadPng(Bytes(kGreyPair)));
  EXPECT_EQ(t.GetPixel32(0, 0), Color32(0x40, 0x40, 0x40, 255));
  EXPECT_EQ(t.GetPixel32(1, 0), Color32(0xc0, 0xc0, 0xc0, 255));
}

// The size is not square and each channel follows its own formula, so swapped axes, rows or
// channels would show. The formulas stay within a byte: x * 50 and y * 100 reach 200, and alpha
// falls from 255 to 95 at x = 4.
TEST(TexturePng, RoundTripKeepsEveryChannelAndTheOrientation) {
  Texture t(5, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      t.SetPixel32(x, y, {static_cast<uint8_t>(x * 50), static_cast<uint8_t>(y * 100), static_cast<uint8_t>(x + y),
                          static_cast<uint8_t>(255 - x * 40)});
  const std::vector<uint8_t> png = t.EncodePng();
  ASSERT_FALSE(png.empty());
  Texture back;
  ASSERT_TRUE(back.LoadPng(png));
  ASSERT_EQ(back.Width(), 5);
  ASSERT_EQ(back.Height(), 3);
  EXPECT_EQ(back.Pixels(), t.Pixels());
  // And in the file the first row is the top one, as every viewer shows it.
  Texture corners;
  // The comparison above would also hold if neither encoding nor decoding turned the rows over.
  // Starting from a file of known layout settles it: without the turn, (0, 1) would be blue
  // instead of red.
  ASSERT_TRUE(corners.LoadPng(Bytes(kRgbCorners)));
  Texture again;
  ASSERT_TRUE(again.LoadPng(corners.EncodePng()));
  EXPECT_EQ(again.GetPixel32(0, 1), Color32(255, 0, 0, 255));
}

TEST(TexturePng, UnreadableBytesLeaveTheTextureAndLogAnError) {
  eng::LogCapture log;
  Texture t(1, 1);
  t.SetPixel32(0, 0, {1, 2, 3, 4});
  std::vector<uint8_t> broken = Bytes(kRgbCorners);
  // Half of the 75 bytes is 37, which keeps the signature and the whole header but stops before
  // any pixel data. The size can be read, and the load must still fail.
  broken.resize(broken.size() / 2);
  for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>{}, std::vector<uint8_t>{'n', 'o', 'p', 'e'}, broken}) {
    EXPECT_FALSE(t.LoadPng(bytes));
    EXPECT_EQ(t.Width(), 1);
    EXPECT_EQ(t.GetPixel32(0, 0), Color32(1, 2, 3, 4));
  }
  // One capture spans the whole loop, so the three failed loads add up to three errors, one for
  // each input.
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 3u);
}

// A header may claim any size, and the pixels would be allocated from it: over the caps the picture
// is refused before anything is allocated, with its size in the error.
TEST(TexturePng, APictureOverTheCapsIsRefusedByItsHeader) {
  // Signature, IHDR (RGBA, 8 bits) with a correct CRC, IEND: 45 bytes.
  const uint8_t k7280Square[] = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
      0x00, 0x00, 0x1c, 0x70, 0x00, 0x00, 0x1c, 0x70, 0x08, 0x06, 0x00, 0x00, 0x00, 0xc2, 0x72, 0x54,
      0xfd, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  // This is only 20000 pixels, far below the 16777216 cap on the area, so the message expected for
  // it is the general one and not the one naming the cap.
  const uint8_t k20000Wide[] = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52,
      0x00, 0x00, 0x4e, 0x20, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x3b, 0xb4, 0x9e,
      0x8e, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* says;
  };
  // 7280 * 7280 is 52998400 pixels, about three times the cap; at 4 bytes each that makes the 212
  // MB in the case's name.
  const Case cases[] = {
      {"7280 x 7280, 212 MB of pixels", Bytes(k7280Square), "a picture of 7280x7280 pixels is over the cap of 16777216 pixels"},
      {"20000 x 1, past the longest side", Bytes(k20000Wide), "not a readable PNG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case keeps the count at one and makes the last line belong to this
    // picture.
    eng::LogCapture log;
    Texture t(1, 1);
    EXPECT_FALSE(t.LoadPng(c.bytes));
    EXPECT_EQ(t.Width(), 1);
    // Fatal on purpose: the next line takes the last log entry, which must exist.
    ASSERT_EQ(log.Count(eng::LogLevel::Error), 1u);
    EXPECT_NE(log.Lines().back().message.find(c.says), std::string::npos) << log.Lines().back().message;
  }
}

TEST(TexturePixels, WritesOutsideAreIgnoredAndReadsClampToTheEdge) {
  Texture t(2, 2);
  const uint64_t v = t.Version();
  t.SetPixel(1, 1, {1, 0, 0, 1});
  t.SetPixel(2, 0, {0, 1, 0, 1});
  t.SetPixel(-1, 0, {0, 1, 0, 1});
  EXPECT_EQ(t.Version(), v) << "only Apply publishes";
  t.Apply();
  EXPECT_GT(t.Version(), v);
  // (5, 7) clamps to (1, 1), the one pixel written inside the texture.
  EXPECT_EQ(t.GetPixel32(5, 7), Color32(255, 0, 0, 255));
  // (-3, 0) clamps to (0, 0), which was never written and still holds zeros. Had the write at (-1,
  // 0) been clamped as reads are, green would appear here.
  EXPECT_EQ(t.GetPixel32(-3, 0), Color32(0, 0, 0, 0));
}

TEST(TextureSampling, BlendsNeighboursAndWrapsAsAsked) {
  Texture t(2, 1);
  t.SetPixel(0, 0, Color::Black());
  t.SetPixel(1, 0, Color::White());
  // With two texels across, the centres lie at u = 0.25 and 0.75, so 0.5 weighs black and white
  // equally.
  EXPECT_NEAR(t.Sample(0.5f, 0.5f).r, 0.5f, 0.01f);  // halfway between the two texel centres
  t.wrapMode = eng::WrapMode::Repeat;
  // u = 1 lies half a texel beyond the last centre, so the blend is between texel 1 and its
  // neighbour to the right. Repeat makes that neighbour texel 0, giving 0.5; Clamp makes it texel
  // 1 again, giving 1.
  EXPECT_NEAR(t.Sample(1.0f, 0.5f).r, 0.5f, 0.01f);  // past the right edge meets the left texel
  t.wrapMode = eng::WrapMode::Clamp;
  EXPECT_NEAR(t.Sample(1.0f, 0.5f).r, 1.0f, 0.01f);
}

class TextureAsset : public RenderTest {};

TEST_F(TextureAsset, ResourceFileNamesAPictureReadOnFirstUse) {
  // The length is given explicitly because the PNG contains zero bytes, at which a plain C string
  // would end.
  content.Write("textures/corners.png", std::string(reinterpret_cast<const char*>(kRgbCorners), sizeof(kRgbCorners)));
  content.Write("resources/Textures/Corners.json",
                R"({"asset": "Texture", "fields": {"file": "textures/corners.png", "filterMode": 0, "wrapMode": 1}})");
  // The name leaves out the resources folder and the .json ending, while the picture's path inside
  // the JSON is written in full.
  Texture* t = rt().Load<Texture>("Textures/Corners");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->filterMode, eng::FilterMode::Point);
  EXPECT_EQ(t->wrapMode, eng::WrapMode::Clamp);
  EXPECT_EQ(t->Width(), 2);
  EXPECT_EQ(t->GetPixel32(0, 1), Color32(255, 0, 0, 255));
}

TEST_F(TextureAsset, AMissingPictureIsAnEmptyTextureAndOneError) {
  content.Write("resources/Textures/Gone.json", R"({"asset": "Texture", "fields": {"file": "textures/gone.png"}})");
  Texture* t = rt().Load<Texture>("Textures/Gone");
  // The resource file itself exists, so the asset is still created; only its picture is absent.
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Width(), 0);
  EXPECT_EQ(t->Height(), 0);
  // Counted after both size queries, so asking again must not report the same missing picture
  // twice.
  EXPECT_EQ(log.Count(eng::LogLevel::Error), 1u);
}

TEST(CubeTexture, GradientFacesAreCompleteAndLookUpOrDown) {
  eng::Cubemap cube;
  EXPECT_FALSE(cube.Complete());
  cube.MakeGradient(8, {0, 0, 1, 1}, {1, 1, 1, 1}, {0, 1, 0, 1});
  ASSERT_TRUE(cube.Complete());
  // (4, 4) is next to the middle of an 8-pixel face, where the direction is almost straight up and
  // the first colour should dominate.
  EXPECT_GT(cube.faces[2]->GetPixel(4, 4).b, 0.9f);  // +y: the zenith
  EXPECT_GT(cube.faces[3]->GetPixel(4, 4).g, 0.9f);  // −y: the ground
  // The white middle colour has full green too, so the check above would accept it; low red is
  // what shows that this is the third colour.
  EXPECT_LT(cube.faces[3]->GetPixel(4, 4).r, 0.1f);
}

}  // namespace
}  // namespace rendertest
