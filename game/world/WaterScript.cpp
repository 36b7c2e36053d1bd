// Moving surfaces: the water's swinging texture offset and the scrolling texture.
#include "world/WaterScript.h"

#include <cmath>

#include "engine/reflect_codec.h"
#include "engine/runtime.h"
#include "world/MaterialSlot.h"

float WaterScript::PingPong(double seconds, float unitsPerSecond) {
  const double period = 2.0 * kSwing;
  const double travelled = seconds * static_cast<double>(unitsPerSecond);
  // Modulo towards minus infinity, so a negative travel swings the same way as a positive one.
  const double m = travelled - std::floor(travelled / period) * period;
  return static_cast<float>(kSwing - std::fabs(m - kSwing));
}

void WaterScript::OnEnable() {
  selfRenderer = Owner().Get<eng::MeshRenderer>();
  waterMat = MaterialSlot(selfRenderer.get(), materialIndex, false, "WaterScript");
  eng::Material* m = waterMat.get();
  if (!m) return;
  const eng::Color own = m->MainColor();
  color = {own.r, own.g, own.b, alpha};
  // The scale follows waveScale from the first enabling: a zero scale (the state's value before any
  // frame) would stretch one texel over the whole surface.
  scale = {waveScale, waveScale};
  m->mainTextureScale = scale;
  m->SetMainColor(color);
  m->renderQueue = renderQueue;
}

void WaterScript::OnFrame() {
  // A new wave scale reaches the material at the next enabling, as the colour and queue do.
  scale = {waveScale, waveScale};
  moveWater = PingPong(World().Time().time, speed);
  offset = {moveWater, moveWater};
  if (eng::Material* m = waterMat.get()) m->mainTextureOffset = offset;
}

void WaterScript::Describe(eng::TypeBuilder<WaterScript>& t) {
  t.Field("materialIndex", &WaterScript::materialIndex).Field("speed", &WaterScript::speed).Field("alpha", &WaterScript::alpha);
  t.Field("waveScale", &WaterScript::waveScale).Field("renderQueue", &WaterScript::renderQueue);
  t.Field("selfRenderer", &WaterScript::selfRenderer).Field("waterMat", &WaterScript::waterMat);
  t.Field("moveWater", &WaterScript::moveWater).Field("offset", &WaterScript::offset).Field("scale", &WaterScript::scale);
  t.Field("color", &WaterScript::color);
}

void MovingTexture::OnStart() { rend = Owner().Get<eng::MeshRenderer>(); }

void MovingTexture::OnFrame() {
  eng::MeshRenderer* r = rend.get();
  if (!r || !r->Enabled()) return;
  if (eng::Material* m = r->Material())
    m->mainTextureOffset = {0, static_cast<float>(-static_cast<double>(scrollSpeed) * World().Time().time)};
}

void MovingTexture::Describe(eng::TypeBuilder<MovingTexture>& t) {
  t.Field("scrollSpeed", &MovingTexture::scrollSpeed).Field("rend", &MovingTexture::rend);
}
