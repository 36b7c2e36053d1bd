// The desktop test painter and its picker.
#include "paint/TestPainter.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/input.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/reflect_codec.h"

namespace {

// The test objects' paint layers: small, the objects are a few metres across.
constexpr int kTestLayerSize = 512;

// The centre's screen y of a box as the last UI pass placed it.
float CentreY(const eng::ui::RectBox& box) { return box.ScreenRect().y + box.ScreenRect().height * 0.5f; }

// Moves a box so its centre's screen y becomes `y` (canvas units follow the box's own scale).
void MoveCentreY(eng::ui::RectBox& box, float y) {
  // Screen pixels per canvas unit: a box 300 pixels high with a sizeDelta of 150 gives 2, so a 40
  // pixel move adds 20 units. The fallback of 1 avoids dividing by zero.
  const float scale = box.sizeDelta.y != 0 && box.ScreenRect().height != 0 ? box.ScreenRect().height / box.sizeDelta.y : 1.0f;
  box.anchoredPosition.y += (y - CentreY(box)) / scale;
}

// Eases the scale towards 1.5 while held and back to 1 at half that rate. At dt 0.02 a held button
// gives k = 0.2, so the scale goes 1, 1.1, 1.18. Capping k at 1 keeps a long frame from
// overshooting the goal.
void Pulse(eng::ui::RectBox* indicator, bool held, float dt) {
  if (!indicator) return;
  const float goal = held ? 1.5f : 1.0f, k = std::min(1.0f, (held ? 10.0f : 5.0f) * dt);
  const eng::Vec3 s = indicator->Owner().LocalScale();
  indicator->Owner().SetLocalScale(s + (eng::Vec3{goal, goal, goal} - s) * k);
}

}  // namespace

void DecalProperties::Describe(eng::TypeBuilder<DecalProperties>& t) { t.Field("size", &DecalProperties::size); }

// The picker writes this one shared Choice and the painter reads it, so neither component needs a
// reference to the other.
UIScaller::Choice& UIScaller::Picked() {
  static Choice outside;  // without a runtime (tools)
  eng::Runtime* rt = eng::Runtime::Current();
  return rt ? rt->Single<Choice>() : outside;
}

// Rebuilds the list from scratch and leaves out an image on the container itself, which is no
// entry. The order found matters: OnFrame takes the last image as the bottom entry.
void UIScaller::OnSetUp() {
  images.clear();
  if (!Container) return;
  for (eng::ui::RawImage* image : Container->Owner().FindAllInChildren<eng::ui::RawImage>(true))
    if (&image->Owner() != &Container->Owner()) images.push_back(image);
}

void UIScaller::OnFrame() {
  const eng::Input& in = World().Single<eng::Input>();
  const float dt = World().Time().deltaTime;
  Pulse(LeftClick.get(), in.GetMouseButton(eng::MouseButton::Left), dt);
  Pulse(RightClick.get(), in.GetMouseButton(eng::MouseButton::Right), dt);
  Pulse(ScrollClick.get(), in.GetMouseButton(eng::MouseButton::Middle), dt);

  eng::ui::RectBox* container = Container.get();
  if (!container || images.empty() || !images.back()) return;
  const eng::ui::RectBox* last = images.back()->Owner().Get<eng::ui::RectBox>();
  height = last ? last->ScreenRect().height : 0;
  // Before the first layout pass, or with an empty entry, there is no entry height to count
  // entries by: wait for a frame that has one.
  if (height <= 0) return;
  // The resting position is read once, before any scrolling, because it is both the upper scroll
  // limit and the zero point of the selection below.
  if (!minYSet_) {
    minY = CentreY(*container);
    minYSet_ = true;
  }
  const float containerHeight = container->ScreenRect().height;
  // With entries of 100, a container of 500 and minY 250, low is -150, which leaves four entry
  // steps of travel. The std::min in the clamp keeps its bounds in order when the container is
  // shorter than one entry.
  const float low = minY + height - containerHeight;
  const float y = std::clamp(CentreY(*container) - in.MouseWheel() * height, std::min(low, minY), minY);
  MoveCentreY(*container, y);

  // Using the same numbers, y 250 gives 0, y 150 gives 1 and y -150 gives 4. Entry 0 matches the
  // resting position when minY is half the container's height. The added 0.1 lets a quotient
  // slightly under a whole number, such as 0.95, still count as that entry.
  const int32_t selected = static_cast<int32_t>(std::floor((containerHeight - y - minY) / height + 0.1f));
  const int32_t count = static_cast<int32_t>(images.size());
  Choice& choice = Picked();
  // Stored before the range check, so the painter sees an out-of-range index too, while current
  // and DecalSize keep their previous values.
  choice.selected = selected;
  if (selected < 0 || selected > count - 1) return;
  // Selection counts from the bottom but the list runs from the top: with 5 images, selected 1 is
  // images[3].
  const eng::ui::RawImage* image = images[static_cast<size_t>(count - 1 - selected)].get();
  if (!image) return;
  // A texture object set on the image wins over its resource path. A render target is refused as a
  // decal and leaves the choice empty.
  const eng::Texture* texture = image->textureObject.get();
  if (!texture && !image->texture.empty()) texture = World().Load<eng::Texture>(image->texture);
  choice.current = texture && !texture->IsRenderTarget() ? const_cast<eng::Texture*>(texture) : nullptr;
  // The first entry chosen gives its size too, even when it is entry 0 (lastSelected's start).
  if (selected != lastSelected || !sizeTaken_) {
    lastSelected = selected;
    sizeTaken_ = true;
    // An entry without DecalProperties leaves the previous entry's size in force.
    if (const DecalProperties* p = image->Owner().Get<DecalProperties>()) choice.DecalSize = p->size;
  }
}

void UIScaller::Describe(eng::TypeBuilder<UIScaller>& t) {
  t.Field("LeftClick", &UIScaller::LeftClick)
      .Field("RightClick", &UIScaller::RightClick)
      .Field("ScrollClick", &UIScaller::ScrollClick)
      .Field("Container", &UIScaller::Container)
      .Field("lastSelected", &UIScaller::lastSelected)
      .Field("height", &UIScaller::height)
      .Field("TestButton", &UIScaller::TestButton)
      .Field("images", &UIScaller::images)
      .Field("minY", &UIScaller::minY);
}

// Each Painter creates its own DecalPainter, which lives exactly as long as the component.
Painter::Painter() : painter_(std::make_unique<eng::DecalPainter>(kTestLayerSize)) {}
Painter::~Painter() = default;

// Whole degrees; both bounds are inclusive, so 359 can come up and 360 cannot.
float Painter::RandomAngle() { return static_cast<float>(std::uniform_int_distribution<int>(0, 359)(random_)); }

// Copies the picker's choice first, then settles colour and mode, since PaintHits and EraseHits
// read the members set here.
void Painter::OnFrame() {
  const UIScaller::Choice& choice = UIScaller::Picked();
  DecalSize = choice.DecalSize;
  Decal = choice.current;
  const eng::Input& in = World().Single<eng::Input>();
  const bool primary = in.GetMouseButton(eng::MouseButton::Left), secondary = in.GetMouseButton(eng::MouseButton::Right);
  // The colour is drawn anew each frame the right button is held. The empty check matters because
  // size() - 1 would wrap round to a huge index.
  if (secondary && !colors.empty())
    current = colors[std::uniform_int_distribution<size_t>(0, colors.size() - 1)(random_)];
  else
    current = {1, 1, 1, 0.3f};
  bool paint;
  if (choice.selected != 0) {
    // A picked decal is a single stamp per press, at full strength.
    current.a = 1;
    paint = in.GetMouseButtonDown(eng::MouseButton::Left) || in.GetMouseButtonDown(eng::MouseButton::Right);
  } else {
    // Entry 0 works as a continuous brush, stamping on every frame a button is held.
    paint = primary || secondary;
  }
  // Painting takes precedence, so the middle button erases only on frames that do not paint.
  if (paint)
    PaintHits(secondary);
  else if (in.GetMouseButton(eng::MouseButton::Middle))
    EraseHits();
}

// Calls back for every collider along the ray, not just the nearest. The pose is read once, so all
// hits share it; without a physics world nothing happens.
void Painter::ForEachHit(const std::function<void(eng::SceneObject&, eng::Vec3, eng::Quat)>& each) {
  eng::PhysicsWorld* physics = eng::PhysicsWorld::Of(World());
  if (!physics) return;
  const eng::Vec3 at = Owner().Position();
  const eng::Quat turn = Owner().Rotation();
  for (const eng::RaycastHit& hit : physics->RaycastAll(at, Owner().Forward()))
    if (hit.collider) each(hit.collider->Owner(), at, turn);
}

// The object's name decides which decal is stamped and into which texture property; unlisted names
// get the picker's Decal.
void Painter::PaintHits(bool secondary) {
  eng::DecalPainter& p = *painter_;
  ForEachHit([&](eng::SceneObject& o, eng::Vec3 at, eng::Quat turn) {
    p.SetColor(current);
    if (secondary) p.SetAngle(RandomAngle());
    p.SetSize(DecalSize);
    const std::string& name = o.Name();
    if (name == "TeddyBearCustomShader") {
      p.Stamp(o, at, turn, Decal2.get());
      // This object is stamped twice, the second time into another texture property and, with the
      // right button, at a newly drawn angle.
      p.SetTextureProperty("_SliceGuide");
      p.SetColor(current);
      if (secondary) p.SetAngle(RandomAngle());
      p.Stamp(o, at, turn, Decal2.get());
    } else if (name == "TeddyBearTransparent") {
      // Changes the member itself, so objects hit later in this pass also get full alpha; OnFrame
      // sets current again next frame.
      current.a = 1;
      p.SetColor(current);
      p.Stamp(o, at, turn, Decal.get());
    } else if (name == "TeddyBearTransparentCutout") {
      p.Stamp(o, at, turn, Decal2.get());
    } else if (name == "Suburban_2016") {
      eng::log::Info("suburban_2016");
      p.SetTextureProperty("_DecalTex");
      p.SetColor(current);
      if (secondary) p.SetAngle(RandomAngle());
      p.Stamp(o, at, turn, Decal2.get());
    } else {
      p.Stamp(o, at, turn, Decal.get());
    }
  });
}

// Follows the same name-based choice as PaintHits but sets no angle.
void Painter::EraseHits() {
  eng::DecalPainter& p = *painter_;
  ForEachHit([&](eng::SceneObject& o, eng::Vec3 at, eng::Quat turn) {
    p.SetColor(current);
    p.SetSize(DecalSize);
    const std::string& name = o.Name();
    if (name == "TeddyBearCustomShader") {
      // Halves the alpha for both erases: 0.3 becomes 0.15 with entry 0, and 1 becomes 0.5 with
      // another entry selected.
      current.a *= 0.5f;
      p.SetColor(current);
      p.Erase(o, at, turn, Decal.get());
      p.SetTextureProperty("_SliceGuide");
      p.SetColor(current);
      p.Erase(o, at, turn, Decal.get());
    } else if (name == "TeddyBearTransparentCutout") {
      p.Erase(o, at, turn, Decal2.get());
    } else if (name == "Suburban_2016") {
      p.SetTextureProperty("_DecalTex");
      p.SetColor(current);
      p.Erase(o, at, turn, Decal.get());
    } else {
      p.Erase(o, at, turn, Decal.get());
    }
  });
}

void Painter::Describe(eng::TypeBuilder<Painter>& t) {
  t.Field("Decal", &Painter::Decal)
      .Field("Decal2", &Painter::Decal2)
      .Field("DecalSize", &Painter::DecalSize)
      .Field("RandomColor", &Painter::RandomColor)
      .Field("colors", &Painter::colors)
      .Field("current", &Painter::current)
      .Field("oneFrame", &Painter::oneFrame);
}
