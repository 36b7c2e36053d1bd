// The renderer as a runtime system: installing a back-end, running the front end each frame, the
// 2-D pass and screen captures at the end of the frame, and the null back-end.
#include <algorithm>
#include <chrono>
#include <unordered_map>

#include "engine/engine_types.h"
#include "engine/log.h"
#include "engine/material.h"
#include "engine/mesh.h"
#include "engine/render.h"
#include "engine/render_components.h"
#include "engine/state_hash.h"
#include "engine/surface_text.h"
#include "engine/texture.h"
#include "frontend.h"
#include "registry.h"

namespace eng {
namespace {

using Clock = std::chrono::steady_clock;
double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

class RenderSystem final : public RuntimeSystem {
public:
  RenderSystem(Runtime& rt, std::unique_ptr<Renderer> backend) : rt_(rt), backend_(std::move(backend)) {
    rt_.AddSystem(this);
  }
  ~RenderSystem() override { rt_.RemoveSystem(this); }

  void Render() override {
    const auto t0 = Clock::now();
    stats_ = RenderStats{};
    frontend_.Build(rt_, backend_->DrawableSize(), views_, stats_);
    cullMs_ = MsSince(t0);
    if (!rt_.Drawing()) {
      // Simulating without a picture (a replay seeking): what the cameras see is still told.
      frontend_.DeliverVisibility(rt_);
      return;
    }
    // The back-end's frame begins with the first drawing, so a frame that draws nothing new
    // can be left out whole (see SetSkipUnchangedFrames).
    for (SurfaceText* t : frontend_.StalePictures()) {
      Begin();
      backend_->PaintSurfaceText(*t);
    }
    for (auto& [camera, kept] : kept_) kept.seen = false;
    for (auto& [camera, paced] : paced_) paced.seen = false;
    for (size_t i = 0; i < views_.size(); ++i) {
      const ViewData& v = views_[i];
      if (KeepsPicture(i) && ShowKept(v)) continue;
      if (RestsThisFrame(v)) continue;
      Begin();
      backend_->DrawView(v);
    }
    std::erase_if(kept_, [](const auto& entry) { return !entry.second.seen; });
    std::erase_if(paced_, [](const auto& entry) { return !entry.second.seen; });
    engineMs_ = MsSince(t0);
    frontend_.DeliverVisibility(rt_);
  }

  void EndOfFrame() override {
    if (!rt_.Drawing()) {
      rt_.Single<DrawList>().Clear();
      return;
    }
    const auto t0 = Clock::now();
    DrawList& list = rt_.Single<DrawList>();
    const uint64_t shown = ScreenKey(list, backend_->DrawableSize());
    if (skipUnchanged_ && !begun_ && captures_.empty() && drewOnce_ && shown == shownKey_ && sinceDrawn_ + 1 < kRefreshFrames) {
      // The picture on screen is this frame's already: nothing is drawn and nothing shown.
      ++sinceDrawn_;
      drewPicture_ = false;
      list.Clear();
      last_ = stats_;
      last_.cullMilliseconds = cullMs_;
      return;
    }
    shownKey_ = shown;
    drewOnce_ = drewPicture_ = true;
    sinceDrawn_ = 0;
    if (!begun_) backend_->BeginFrame();  // nothing drew before the overlay (or installed during this frame)
    begun_ = false;
    backend_->DrawOverlay(list);
    list.Clear();
    std::vector<Capture> captures;
    captures.swap(captures_);
    if (!captures.empty()) {
      Texture shot;
      const bool read = backend_->ReadScreen(shot);
      for (Capture& c : captures) {
        const bool ok = read && shot.SavePng(c.path);
        if (!ok) log::Error("CaptureScreenshot: could not write " + c.path);
        if (c.done) c.done(ok);
      }
    }
    backend_->EndFrame();
    engineMs_ += MsSince(t0);
    last_ = stats_;
    const RenderStats b = backend_->Stats();
    last_.drawCalls = b.drawCalls;
    last_.triangles = b.triangles;
    last_.driverMilliseconds = b.driverMilliseconds;
    last_.engineMilliseconds = std::max(0.0, engineMs_ - b.driverMilliseconds);
    last_.cullMilliseconds = cullMs_;
  }

  struct Capture {
    std::string path;
    std::function<void(bool)> done;
  };
  void AddCapture(Capture c) { captures_.push_back(std::move(c)); }
  Renderer& Backend() { return *backend_; }
  std::unique_ptr<Renderer> Swap(std::unique_ptr<Renderer> backend) {
    // A frame begun on the old back-end is not ended on the new one.
    begun_ = false;
    backend_.swap(backend);
    return backend;
  }
  const RenderStats& Last() const { return last_; }
  void SetSkipUnchanged(bool on) { skipUnchanged_ = on; }
  bool DrewPicture() const { return drewPicture_; }

private:
  /// A frame left out still redraws at least this often, for whatever the display lost meanwhile.
  static constexpr int kRefreshFrames = 30;

  void Begin() {
    if (begun_) return;
    backend_->BeginFrame();
    begun_ = true;
  }

  /// A digest of the 2-D list and the screen's size: what the overlay would put on the screen.
  static uint64_t ScreenKey(const DrawList& list, Vec2 screen) {
    StateHasher h;
    auto add = [&h](const auto& value) { h.Bytes(&value, sizeof value); };
    auto addRect = [&](const Rect& r) { add(r.x), add(r.y), add(r.width), add(r.height); };
    add(screen.x), add(screen.y);
    for (const DrawList::Command& c : list.Commands()) {
      add(c.kind);
      if (c.kind == DrawList::Command::Kind::Quad) {
        const DrawQuad& q = list.Quad(c.index);
        addRect(q.rect), add(q.color), add(q.texture), add(q.texture ? q.texture->Version() : 0);
        h.Add(q.texturePath);
        addRect(q.uv), add(q.fillAmount), add(q.cornerRadius), addRect(q.clip), add(q.rotation), add(q.pivot.x), add(q.pivot.y);
      } else {
        const DrawText& t = list.Text(c.index);
        addRect(t.rect), h.Add(t.text), add(t.size), add(t.color), add(t.align), add(t.bold), addRect(t.clip);
      }
    }
    return h.Value();
  }

  /// A camera's picture drawn into its own texture, shown again while what it sees stays.
  struct KeptPicture {
    std::unique_ptr<RenderTexture> texture;
    uint64_t key = 0;
    bool drawn = false;
    bool seen = false;  // its camera drew this frame; an unseen one is dropped
  };

  /// Whether view `i` asks to keep its picture and may: it draws to the screen and no screen view
  /// comes after it (the kept picture is shown under the 2-D pass, so it would cover them).
  bool KeepsPicture(size_t i) const {
    const ViewData& v = views_[i];
    if (!v.camera || !v.camera->keepStillPicture || v.target) return false;
    for (size_t j = i + 1; j < views_.size(); ++j)
      if (!views_[j].target) return false;
    return true;
  }

  /// Draws `v` into its kept picture when what it sees changed, and puts the picture on the screen
  /// in its place. False when there is no picture to keep (an empty viewport).
  bool ShowKept(const ViewData& v) {
    if (v.viewportWidth <= 0 || v.viewportHeight <= 0) return false;
    KeptPicture& kept = kept_[v.camera];
    kept.seen = true;
    if (!kept.texture) kept.texture = std::make_unique<RenderTexture>(v.viewportWidth, v.viewportHeight);
    RenderTexture& picture = *kept.texture;
    if (picture.width != v.viewportWidth || picture.height != v.viewportHeight) {
      picture.width = v.viewportWidth;
      picture.height = v.viewportHeight;
      kept.drawn = false;
    }
    const uint64_t key = StillKey(v);
    if (!kept.drawn || key != kept.key) {
      ViewData into = v;
      into.target = &picture;
      into.viewportX = into.viewportY = 0;
      Begin();
      backend_->DrawView(into);
      kept.key = key;
      kept.drawn = true;
    } else {
      ++stats_.keptPictures;
    }
    DrawQuad q;
    q.rect = {static_cast<float>(v.viewportX), static_cast<float>(v.viewportY), static_cast<float>(v.viewportWidth),
              static_cast<float>(v.viewportHeight)};
    q.texture = &picture;
    rt_.Single<DrawList>().AddFirst(q);
    return true;
  }

  /// A target-texture camera drawing on one frame in several (Camera::drawEveryFrames).
  struct PacedCamera {
    const RenderTexture* target = nullptr;  // what it drew into last, at which size
    int width = 0, height = 0;
    int rest = 0;       // frames still to leave out before it draws again
    bool seen = false;  // its camera was listed this frame; an unseen one is dropped
  };

  /// Whether `v` leaves its texture as last drawn this frame. It draws when it has not drawn yet,
  /// when its target or the target's size changed, and once its pause is over.
  bool RestsThisFrame(const ViewData& v) {
    if (!v.camera || !v.target || v.camera->drawEveryFrames <= 1) return false;
    PacedCamera& p = paced_[v.camera];
    p.seen = true;
    if (p.rest > 0 && p.target == v.target && p.width == v.target->width && p.height == v.target->height) {
      --p.rest;
      ++stats_.restingViews;
      return true;
    }
    p.target = v.target;
    p.width = v.target->width;
    p.height = v.target->height;
    p.rest = std::min(v.camera->drawEveryFrames, kMostFramesPaced) - 1;
    return false;
  }
  /// A paced camera still draws at least this often.
  static constexpr int kMostFramesPaced = 60;

  /// A digest of everything in `v` that shows in its picture (not the animated shaders' time).
  static uint64_t StillKey(const ViewData& v) {
    StateHasher h;
    auto add = [&h](const auto& value) { h.Bytes(&value, sizeof value); };
    auto addLight = [&](const LightData& l) {
      add(l.type), add(l.position), add(l.direction), add(l.color), add(l.range), add(l.cosOuter), add(l.cosInner);
      add(l.castsShadow);
    };
    auto addItem = [&](const DrawItem& it) {
      add(it.mesh), add(it.mesh ? it.mesh->Version() : 0), add(it.subMesh), add(it.material), add(it.shaderIndex);
      add(it.model), add(it.receiveShadows), add(it.mirrored), add(it.lightCount);
      h.Bytes(it.lights, it.lightCount);
      if (it.material) {
        add(it.material->MainColor());
        const Texture* tex = it.material->MainTexture();
        add(tex), add(tex ? tex->Version() : 0);
      }
    };
    add(v.view), add(v.projection), add(v.viewportWidth), add(v.viewportHeight), add(v.clear), add(v.background);
    add(v.invertCulling), add(v.sky), add(v.sunDirection), add(v.sunColor), add(v.saturation), add(v.ambient);
    add(v.fogColor), add(v.fogDensity), add(v.reflectZenith), add(v.reflectHorizon), add(v.reflectGround);
    add(v.reflectionIntensity);
    for (const auto* lights : {&v.lights, &v.localLights}) {
      add(lights->size());
      for (const LightData& l : *lights) addLight(l);
    }
    for (const auto* items : {&v.opaque, &v.transparent}) {
      add(items->size());
      for (const DrawItem& it : *items) addItem(it);
    }
    add(v.projectors.size());
    add(v.shadow.enabled), add(v.shadow.worldToLight), add(v.shadow.strength), add(v.shadow.soft), add(v.shadow.casters.size());
    return h.Value();
  }

  Runtime& rt_;
  std::unique_ptr<Renderer> backend_;
  RenderFrontend frontend_;
  std::vector<ViewData> views_;
  std::vector<Capture> captures_;
  std::unordered_map<const Camera*, KeptPicture> kept_;
  std::unordered_map<const Camera*, PacedCamera> paced_;
  RenderStats stats_, last_;
  double engineMs_ = 0, cullMs_ = 0;
  bool begun_ = false;
  bool skipUnchanged_ = false, drewOnce_ = false, drewPicture_ = true;
  uint64_t shownKey_ = 0;
  int sinceDrawn_ = 0;
};

struct RenderHost {
  std::unique_ptr<RenderSystem> system;
};

// ---- the null back-end ----------------------------------------------------------------------------

class NullRenderer final : public Renderer {
public:
  explicit NullRenderer(Vec2 size) : size_(size) {}
  const char* Name() const override { return "null"; }
  Vec2 DrawableSize() const override { return size_; }
  void BeginFrame() override { clear_ = Color::Black(); }
  void DrawView(const ViewData& v) override {
    if (!v.target && (v.clear == CameraClear::SolidColor || v.clear == CameraClear::Skybox)) clear_ = v.background;
  }
  void DrawOverlay(const DrawList&) override {}
  bool ReadScreen(Texture& into) override {
    into.Resize(static_cast<int>(size_.x), static_cast<int>(size_.y));
    into.Fill(Color32::FromColor({clear_.r, clear_.g, clear_.b, 1}));
    into.Apply();
    return true;
  }
  bool ReadBack(const RenderTexture&, Texture&) override { return false; }
  const TextMeasure& Measure() const override { return EstimatedTextMeasure(); }

private:
  Vec2 size_;
  Color clear_ = Color::Black();
};

}  // namespace

std::unique_ptr<Renderer> CreateNullRenderer(Vec2 drawableSize) { return std::make_unique<NullRenderer>(drawableSize); }

void RegisterRenderTypes() {
  RegisterType<Texture>();
  RegisterType<RenderTexture>();
  RegisterType<Cubemap>();
  RegisterType<Material>();
  RegisterType<Mesh>();
  RegisterType<MeshFilter>();
  RegisterType<MeshRenderer>();
  RegisterType<Camera>();
  RegisterType<Light>();
  RegisterType<Projector>();
  RegisterType<SurfaceText>();
  RegisterType<PostEffect>();
  RegisterType<RenderEnvironment>();
  RegisterType<ParticleEmitter>();
}

void InstallRenderer(Runtime& runtime, std::unique_ptr<Renderer> renderer) {
  RegisterRenderTypes();
  RenderHost& host = runtime.Single<RenderHost>();
  host.system.reset();
  if (renderer) host.system = std::make_unique<RenderSystem>(runtime, std::move(renderer));
}

void UninstallRenderer(Runtime& runtime) { runtime.Single<RenderHost>().system.reset(); }

std::unique_ptr<Renderer> SwapRendererBackend(Runtime& runtime, std::unique_ptr<Renderer> backend) {
  RenderHost& host = runtime.Single<RenderHost>();
  ENG_CHECK(backend, return nullptr, "SwapRendererBackend: no back-end given; the installed one stays");
  if (!host.system) {
    InstallRenderer(runtime, std::move(backend));
    return nullptr;
  }
  return host.system->Swap(std::move(backend));
}

void SetSkipUnchangedFrames(Runtime& runtime, bool on) {
  RenderHost& host = runtime.Single<RenderHost>();
  if (host.system) host.system->SetSkipUnchanged(on);
}

bool FrameDrewPicture(Runtime& runtime) {
  RenderHost& host = runtime.Single<RenderHost>();
  return !host.system || host.system->DrewPicture();
}

Renderer* InstalledRenderer(Runtime& runtime) {
  RenderHost& host = runtime.Single<RenderHost>();
  return host.system ? &host.system->Backend() : nullptr;
}

GraphicsDevice GraphicsDeviceOf(Runtime& runtime) {
  const Renderer* backend = InstalledRenderer(runtime);
  return backend ? backend->Device() : GraphicsDevice{};
}

RenderStats LastFrameStats(Runtime& runtime) {
  RenderHost& host = runtime.Single<RenderHost>();
  return host.system ? host.system->Last() : RenderStats{};
}

void CaptureScreenshot(Runtime& runtime, std::string path, std::function<void(bool)> done) {
  RenderHost& host = runtime.Single<RenderHost>();
  if (!host.system) {
    log::Warning("CaptureScreenshot: no renderer is installed; nothing is written");
    if (done) runtime.AtEndOfFrame([done] { done(false); });
    return;
  }
  host.system->AddCapture({std::move(path), std::move(done)});
}

const TextMeasure& TextMeasureOf(Runtime& runtime) {
  Renderer* r = InstalledRenderer(runtime);
  return r ? r->Measure() : EstimatedTextMeasure();
}

}  // namespace eng
