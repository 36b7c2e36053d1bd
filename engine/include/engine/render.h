/// The renderer: a RuntimeSystem that, each frame, culls and sorts what every camera sees and hands
/// it to a back-end (OpenGL 3.3 core / ES 3.0, or a null one for headless runs), then draws the
/// frame's 2-D list over the screen.
///
/// In the frame (see runtime.h): the Render hook draws every camera (target-texture cameras
/// first, then by depth) and delivers visibility changes; the EndOfFrame hook draws
/// World().Single<DrawList>() over the screen (whatever the UI added during the frame, including
/// its GUI pass), clears it, then writes requested screen captures. The platform presents the
/// picture after Frame returns.
///
/// Setting up from a window (the platform layer owns the window and its GL context):
///   eng::GlRendererConfig gl;
///   gl.loadProc = &WindowGetProcAddress;            // void* (*)(const char* name)
///   gl.drawableSize = [&] { return window.DrawableSize(); };  // pixels, asked every frame
///   std::string error;
///   auto renderer = eng::CreateGlRenderer(gl, &error);
///   if (!renderer) { log the error; renderer = eng::CreateNullRenderer(); }
///   eng::InstallRenderer(runtime, std::move(renderer));
/// The context must be current on the calling thread from creation until the renderer is
/// uninstalled (UninstallRenderer, or the runtime's end), which frees its GL objects.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/draw2d.h"
#include "engine/material.h"
#include "engine/particles.h"
#include "engine/render_components.h"
#include "engine/render_math.h"
#include "engine/runtime.h"

namespace eng {

class DecalPass;
class SurfaceText;

/// The scene's look, one per runtime: World().Single<RenderSettings>(). Scene files set it with a
/// RenderEnvironment component.
struct RenderSettings {
  ENG_STRUCT(RenderSettings)
  Color ambientLight{0.45f, 0.47f, 0.5f, 1};
  float ambientIntensity = 1;
  bool fog = false;
  Color fogColor{0.62f, 0.68f, 0.75f, 1};
  float fogDensity = 0.01f;         // exponential: visibility = e^(−density × metres)
  float reflectionIntensity = 1;    // scales every reflection (cube or sky)
  Ref<Material> skybox;             // drawn by cameras that clear to the sky; normally "Skybox/Procedural"
  Ref<Light> sun;                   // the shadow-casting directional light; null: the first with shadows
  float shadowDistance = 60;        // metres from the camera that shadows reach
  int shadowResolution = 1024;      // pixels per side of the sun's shadow map
  static void Describe(TypeBuilder<RenderSettings>& t);
};

/// Puts its settings into the runtime's RenderSettings when it is enabled and when Apply is
/// called, so a scene file can set fog, ambient light, sky and sun.
class RenderEnvironment : public Component {
  ENG_TYPE(RenderEnvironment, Component)
  RenderSettings settings;
  void Apply();
  void OnEnable() override { Apply(); }
  static void Describe(TypeBuilder<RenderEnvironment>& t);
};

// ---- what the front end hands a back-end ------------------------------------------------------

inline constexpr int kMaxLightsPerObject = 8;
inline constexpr uint32_t kAllSubMeshes = 0xffffffffu;
inline constexpr int kMaxLightsPerView = 32;  // directional lights, picked per object
/// Point and spot lights one view lights with (the nearest to the camera that reach into it), and
/// how many of them one cell of its light grid keeps (the nearest to the camera first).
inline constexpr int kMaxLocalLights = 512;
inline constexpr int kMaxLightsPerCell = 16;
/// Cells along each side of a light grid at most, and the smallest cell in metres.
inline constexpr int kMaxLightGridCells = 64;
inline constexpr float kMinLightCellSize = 4;

/// One sub-mesh to draw with one material.
struct DrawItem {
  const Mesh* mesh = nullptr;
  uint32_t subMesh = 0;  // kAllSubMeshes: every index (shadow casters)
  const Material* material = nullptr;  // never null
  int shaderIndex = 0;                 // into KnownShaders(); 0 ("Standard") for unknown names
  const MeshRenderer* renderer = nullptr;  // null for a SurfaceText's quad
  Matrix4 model;
  float distance = 0;  // metres along the camera's view
  int queue = kQueueGeometry;
  bool receiveShadows = true;
  bool mirrored = false;  // its placement flips faces (negative scale)
  uint8_t lightCount = 0;
  uint8_t lights[kMaxLightsPerObject] = {};  // into ViewData::lights (directional; the grid holds the rest)
  bool localLit = true;  // a point or spot light of the view's grid may reach it
};

struct LightData {
  LightType type = LightType::Directional;
  Vec3 position;
  Vec3 direction;  // where the light shines (unit)
  Color color;     // colour × intensity
  float range = 10;
  float cosOuter = 0, cosInner = 0;  // spot cone
  bool castsShadow = false;
};

struct ShadowData {
  bool enabled = false;
  Matrix4 worldToLight;     // light view-projection, clip space
  float strength = 1;
  float bias = 0.001f;      // in shadow-map depth (0..1 over the light's depth range)
  bool soft = false;
  int resolution = 1024;
  int lightIndex = -1;      // into ViewData::lights
  std::vector<DrawItem> casters;
};

struct ProjectorData {
  const Material* material = nullptr;
  Matrix4 viewProjection;
  std::vector<DrawItem> receivers;
};

/// The view's point and spot lights sorted into square cells of the ground plane (x, z), so each
/// pixel lights with the few lights whose reach covers its cell, however many the view holds
/// (street lamps, headlights, lit windows at night). A light's cells are those its range circle
/// touches; its height does not matter. Built by the front end, read by the back-end per pixel.
struct LightGrid {
  float originX = 0, originZ = 0;  // world x, z of cell (0, 0)'s low corner
  float cellSize = kMinLightCellSize;  // metres per side
  int width = 0, height = 0;           // cells; 0 when the view has no local lights
  /// Per cell (index z × width + x): where its lights start in `indices`, and how many.
  std::vector<uint32_t> cellStart;
  std::vector<uint8_t> cellCount;
  std::vector<uint16_t> indices;  // into ViewData::localLights
  /// The cell of a world point, or -1 outside the grid.
  int CellAt(float x, float z) const;
};

/// Sorts `lights` (nearest to the camera first) into `grid`, replacing what it held: a full cell
/// keeps its first lights in list order.
void BuildLightGrid(const std::vector<LightData>& lights, LightGrid& grid);

/// One particle as a back-end draws it: a square facing the camera, centred on x, y, z (world
/// metres) and `size` metres across, in colour r, g, b, a.
struct ParticleInstance {
  float x = 0, y = 0, z = 0, size = 0;
  float r = 1, g = 1, b = 1, a = 1;
};

/// One emitter's particles in one view: one instanced draw, after the view's transparent items.
struct ParticleDraw {
  const Texture* texture = nullptr;  // null: a soft round spot
  ParticleBlend blend = ParticleBlend::Alpha;
  float distance = 0;                // metres from the camera to the emitter's particles' centre
  uint32_t first = 0, count = 0;     // into ViewData::particleInstances
};

/// Everything one camera draws, already culled and sorted.
struct ViewData {
  const Camera* camera = nullptr;
  Matrix4 view, projection, viewProjection;
  Vec3 position;
  int viewportX = 0, viewportY = 0, viewportWidth = 0, viewportHeight = 0;  // pixels
  const RenderTexture* target = nullptr;  // null: the screen
  CameraClear clear = CameraClear::Skybox;
  Color background;
  bool invertCulling = false;
  float nearPlane = 0.3f, farPlane = 1000;
  const Material* sky = nullptr;  // set when the camera clears to the sky and there is one
  Vec3 sunDirection{0, -1, 0};    // where sunlight goes
  Color sunColor;
  float saturation = 1;           // the post effect; 1 is none
  Color ambient;                  // ambient light × intensity
  Color fogColor;
  float fogDensity = 0;           // 0 without fog
  Color reflectZenith, reflectHorizon, reflectGround;  // the sky seen in reflections without a cube
  float reflectionIntensity = 1;
  float time = 0;                 // seconds of game time, for animated shaders
  std::vector<LightData> lights;  // directional lights (the sun first), at most kMaxLightsPerView
  std::vector<LightData> localLights;  // point and spot lights, nearest first, at most kMaxLocalLights
  LightGrid lightGrid;                 // localLights by cell
  std::vector<DrawItem> opaque;       // queue order, then shader and material, front to back
  std::vector<DrawItem> transparent;  // queue order, then back to front
  std::vector<ProjectorData> projectors;
  ShadowData shadow;
  /// Emitters back to front; within an alpha-blended one, its particles back to front too.
  std::vector<ParticleDraw> particles;
  std::vector<ParticleInstance> particleInstances;
};

struct RenderStats {
  int cameras = 0;
  int drawCalls = 0;        // 3-D and 2-D
  int triangles = 0;
  int visibleRenderers = 0;
  int culledRenderers = 0;
  int shadowCasters = 0;
  int localLights = 0;      // point and spot lights the views light with (summed over cameras)
  int particles = 0;        // particles the views draw (summed over cameras)
  int keptPictures = 0;     // views shown from a kept still picture instead of drawn
  int restingViews = 0;     // target-texture views left as last drawn (Camera::drawEveryFrames)
  double cullMilliseconds = 0;    // the front end: culling, sorting, light picks, shadow fitting
  double engineMilliseconds = 0;  // the renderer's own work this frame (front end, batching,
                                  // uniform values, the 2-D list), outside any GL call
  double driverMilliseconds = 0;  // inside GL calls this frame (a software driver transforms and
                                  // bins there; any call may wait for the GPU); not glFinish
};

/// What the drawing device offers, as its back-end found it when it started. The null back-end
/// reports the null device: kind "Null", every capability absent.
struct GraphicsDevice {
  std::string type = "Null";   // the graphics interface's kind: "OpenGLCore", "OpenGLES3" or "Null"
  std::string version;         // the interface's own version text ("OpenGL 3.3 (...)")
  std::string vendor;          // the driver's vendor text
  std::string renderer;        // the driver's device name
  bool renderTextures = false;   // can draw into textures
  bool multiThreaded = false;    // renders on a thread of its own (never, here)
  int shaderLevel = 0;           // shader model, as ten times its number (33 for GLSL 3.30)
  std::string copyTextures = "None";  // how textures copy on the device: "None", "Basic, Copy3D, RTToTexture"…
  int renderTargetCount = 0;     // simultaneous colour targets of one draw
  bool shadows = false;          // depth-texture shadows
  bool instancing = false;       // instanced draws
  int maxTextureSize = 0;        // pixels along a side
};

/// A drawing back-end. Calls come in this order each frame: BeginFrame, DrawView per camera,
/// DrawOverlay once, EndFrame; ReadScreen only after DrawOverlay.
class Renderer {
public:
  virtual ~Renderer() = default;
  virtual const char* Name() const = 0;
  /// Pixels of the screen it draws to.
  virtual Vec2 DrawableSize() const = 0;
  virtual void BeginFrame() {}
  virtual void DrawView(const ViewData& view) = 0;
  virtual void DrawOverlay(const DrawList& list) = 0;
  virtual void EndFrame() {}
  /// The screen's pixels as drawn so far, rows bottom first. False when there are none.
  virtual bool ReadScreen(Texture& into) = 0;
  /// A render texture's pixels into `into` (which may be the render texture itself).
  virtual bool ReadBack(const RenderTexture& from, Texture& into) = 0;
  /// Measures text exactly as DrawOverlay lays it out.
  virtual const TextMeasure& Measure() const = 0;
  /// Waits until the GPU has finished everything submitted (for timing).
  virtual void Finish() {}
  /// Counts of the last frame (draw calls, triangles).
  virtual RenderStats Stats() const { return {}; }
  /// Paints a surface text's picture, before the frame's views, when a camera sees it and the
  /// picture is stale. A back-end that draws no pixels leaves it unpainted.
  virtual void PaintSurfaceText(SurfaceText& /*text*/) {}
  /// Its decal painting on the GPU, which DecalPainter uses while this back-end is installed;
  /// null when it has none (the painter then paints on the CPU).
  virtual DecalPass* Decals() { return nullptr; }
  /// The device it draws with; the null device unless the back-end says otherwise.
  virtual GraphicsDevice Device() const { return {}; }
};

/// Headless: runs culling and visibility like any back-end, draws nothing, measures text with
/// the built-in estimate, and reads back a screen of background colour.
std::unique_ptr<Renderer> CreateNullRenderer(Vec2 drawableSize = {1280, 720});

using GlProcLoader = void* (*)(const char* name);

struct GlRendererConfig {
  GlProcLoader loadProc = nullptr;          // the context's entry point look-up
  std::function<Vec2()> drawableSize;       // the window's drawable pixels, asked each frame
  /// Draw the screen into a framebuffer of its own (no window: tests, tools); ReadScreen reads it.
  bool offscreen = false;
  /// The context is OpenGL ES 3.0 (phones); shaders compile as "#version 300 es".
  bool es = false;
  std::string fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  std::string boldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
};

/// Null, with `error` set, when an entry point is missing, the context is older than 3.3 core
/// (or ES 3.0), a shader does not compile or the fonts cannot be read.
std::unique_ptr<Renderer> CreateGlRenderer(const GlRendererConfig& config, std::string* error = nullptr);

/// Installs the back-end as the runtime's renderer (replacing one installed before) and enters
/// the render types. The runtime keeps it until UninstallRenderer or its own end.
void InstallRenderer(Runtime& runtime, std::unique_ptr<Renderer> renderer);
void UninstallRenderer(Runtime& runtime);
/// Puts `backend` in place of the installed back-end for the frames to come and hands back the one
/// it replaces; what the front end knows (which renderers are visible) and captures asked for stay.
/// With no renderer installed it installs `backend` and returns null.
std::unique_ptr<Renderer> SwapRendererBackend(Runtime& runtime, std::unique_ptr<Renderer> backend);
/// Lets the installed renderer leave out a frame whose picture is the one already shown: no 3-D
/// view drew anew (every camera showed its kept still picture, or there is none), the 2-D list
/// and the screen's size are as last drawn and no capture waits. Such a frame is redrawn anyway
/// every half second or so, for what the display may have lost. Off when installed, so tests
/// and tools see every frame drawn; the window turns it on.
void SetSkipUnchangedFrames(Runtime& runtime, bool on);
/// Whether the last frame drew a picture to show; false when it was left out (the window keeps
/// showing the last one). True without a renderer.
bool FrameDrewPicture(Runtime& runtime);
/// Null when none is installed.
Renderer* InstalledRenderer(Runtime& runtime);
/// The installed back-end's device; the null device when none is installed.
GraphicsDevice GraphicsDeviceOf(Runtime& runtime);
/// The counts of the last frame rendered, front end and back-end together.
RenderStats LastFrameStats(Runtime& runtime);

/// Enters materials, textures, meshes renderers, cameras, lights and the other render types in
/// the type table.
void RegisterRenderTypes();

/// Writes the screen as it looks at the end of this frame (3-D and 2-D) to a PNG at `path`.
/// `done`, when given, learns whether it was written. Without a renderer nothing is written.
void CaptureScreenshot(Runtime& runtime, std::string path, std::function<void(bool written)> done = {});

/// The installed renderer's text measure, or the estimate when none is installed.
const TextMeasure& TextMeasureOf(Runtime& runtime);
/// Text measured with the UI fonts themselves (FreeType, no GL), exactly as the GL back-end lays
/// it out; null (error logged) when a font cannot be read.
std::unique_ptr<TextMeasure> CreateFontTextMeasure(
    const std::string& fontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    const std::string& boldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
/// Text measured from the built-in font tables: the same advances and line layout as the GL
/// back-end for Latin text; other scripts count as an average glyph.
const TextMeasure& EstimatedTextMeasure();

/// The GLSL each program compiles from, for offline checks.
struct ShaderSource {
  std::string program;      // e.g. "lit-specular-masked"
  std::string vertex, fragment;
};
/// Every program the renderer can build, the lit programs' per-draw versions included (their
/// names then hold spaces and a slash); for compile checks.
std::vector<ShaderSource> AllShaderSources(bool es);

}  // namespace eng
