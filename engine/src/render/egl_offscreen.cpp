// A windowless OpenGL 3.3 core context through EGL's surfaceless platform. libEGL is opened at
// run time, so programs that never ask for one do not depend on it.
#include "engine/gl_offscreen.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>

#include <cstring>

#include "engine/log.h"

namespace eng {

// Loads libEGL with dlopen, looks up the entry points, makes a context without any surface and
// leaves it current on the calling thread. State fills in as Create proceeds, with each field null
// until its step succeeds, so the destructor can tell what exists and release just that. The
// pointer to eglGetProcAddress is shared by the whole process rather than kept per context: Create
// sets it, and GetProcAddress and RendererName look names up through it, so they find nothing
// before a Create has opened the library.
struct OffscreenGlContext::State {
  void* lib = nullptr;
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  PFNEGLDESTROYCONTEXTPROC destroyContext = nullptr;
  PFNEGLMAKECURRENTPROC makeCurrent = nullptr;
};

namespace {
PFNEGLGETPROCADDRESSPROC g_getProcAddress = nullptr;

// dlsym returns an object pointer. Copying its bytes avoids a cast to a function pointer, which
// C++ supports only conditionally. A missing name gives a null F.
template <class F>
F Symbol(void* lib, const char* name) {
  void* p = dlsym(lib, name);
  F f = nullptr;
  std::memcpy(&f, &p, sizeof(f));
  return f;
}
template <class F>
F Proc(const char* name) {
  void (*p)() = g_getProcAddress ? g_getProcAddress(name) : nullptr;
  F f = nullptr;
  std::memcpy(&f, &p, sizeof(f));
  return f;
}
}  // namespace

std::unique_ptr<OffscreenGlContext> OffscreenGlContext::Create(std::string* error) {
  auto fail = [error](const std::string& why) -> std::unique_ptr<OffscreenGlContext> {
    if (error) *error = why;
    return nullptr;
  };
  // A failed return below destroys this half-filled object, so the destructor must cope with every
  // stage.
  std::unique_ptr<OffscreenGlContext> ctx(new OffscreenGlContext());
  ctx->state_ = std::make_unique<State>();
  State& s = *ctx->state_;
  s.lib = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!s.lib) return fail("libEGL.so.1 is not available");
  g_getProcAddress = Symbol<PFNEGLGETPROCADDRESSPROC>(s.lib, "eglGetProcAddress");
  auto getPlatformDisplay = Proc<PFNEGLGETPLATFORMDISPLAYEXTPROC>("eglGetPlatformDisplayEXT");
  auto initialize = Symbol<PFNEGLINITIALIZEPROC>(s.lib, "eglInitialize");
  auto bindApi = Symbol<PFNEGLBINDAPIPROC>(s.lib, "eglBindAPI");
  auto createContext = Symbol<PFNEGLCREATECONTEXTPROC>(s.lib, "eglCreateContext");
  s.makeCurrent = Symbol<PFNEGLMAKECURRENTPROC>(s.lib, "eglMakeCurrent");
  s.destroyContext = Symbol<PFNEGLDESTROYCONTEXTPROC>(s.lib, "eglDestroyContext");
  // A missing eglGetProcAddress is caught here too: Proc then returns null for getPlatformDisplay.
  if (!getPlatformDisplay || !initialize || !bindApi || !createContext || !s.makeCurrent || !s.destroyContext)
    return fail("EGL lacks the surfaceless platform entry points");
  s.display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (s.display == EGL_NO_DISPLAY || !initialize(s.display, &major, &minor))
    return fail("EGL's surfaceless platform cannot be initialised");
  // The bound API is per-thread state that starts as OpenGL ES, so this must come before
  // createContext.
  if (!bindApi(EGL_OPENGL_API)) return fail("EGL cannot bind desktop OpenGL");
  const EGLint attribs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
                            EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  // Without a surface no config is needed (EGL_KHR_no_config_context).
  s.context = createContext(s.display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attribs);
  if (s.context == EGL_NO_CONTEXT) return fail("EGL cannot make an OpenGL 3.3 core context");
  if (!s.makeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, s.context)) return fail("EGL cannot make the context current");
  return ctx;
}

OffscreenGlContext::~OffscreenGlContext() {
  if (!state_) return;
  State& s = *state_;
  // Without a display no context can exist. The context is released before it is destroyed, since
  // EGL only defers the destruction of one that is still current.
  if (s.display != EGL_NO_DISPLAY) {
    if (s.makeCurrent) s.makeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (s.context != EGL_NO_CONTEXT && s.destroyContext) s.destroyContext(s.display, s.context);
  }
  // The display stays initialised and the library loaded: terminating would unload the driver
  // while its threads and exit handlers still live in it, and the next context reuses them.
}

void* OffscreenGlContext::GetProcAddress(const char* name) {
  void (*p)() = g_getProcAddress ? g_getProcAddress(name) : nullptr;
  void* out = nullptr;
  std::memcpy(&out, &p, sizeof(out));
  return out;
}

// Empty when glGetString cannot be found or returns null.
std::string OffscreenGlContext::RendererName() const {
  using GetString = const unsigned char* (*)(unsigned int);
  auto getString = Proc<GetString>("glGetString");
  const unsigned char* s = getString ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
  return s ? reinterpret_cast<const char*>(s) : "";
}

}  // namespace eng
