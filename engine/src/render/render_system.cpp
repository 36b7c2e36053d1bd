// The renderer as a runtime system: installing a back-end, running the front end each frame, the
// 2-D pass and screen captures at the end of the frame, and the null back-end.
#include <algorithm>
#include <chrono>

#include "engine/engine_types.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/surface_text.h"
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
    backend_->BeginFrame();
    begun_ = true;
    for (SurfaceText* t : frontend_.StalePictures()) backend_->PaintSurfaceText(*t);
    for (const ViewData& v : views_) backend_->DrawView(v);
    engineMs_ = MsSince(t0);
    frontend_.DeliverVisibility(rt_);
  }

  void EndOfFrame() override {
    if (!rt_.Drawing()) {
      rt_.Single<DrawList>().Clear();
      return;
    }
    const auto t0 = Clock::now();
    if (!begun_) backend_->BeginFrame();  // installed during this frame: still show the overlay
    begun_ = false;
    DrawList& list = rt_.Single<DrawList>();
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

private:
  Runtime& rt_;
  std::unique_ptr<Renderer> backend_;
  RenderFrontend frontend_;
  std::vector<ViewData> views_;
  std::vector<Capture> captures_;
  RenderStats stats_, last_;
  double engineMs_ = 0, cullMs_ = 0;
  bool begun_ = false;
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
