// Loads the GL entry points through the context's look-up function, each behind a wrapper that
// times the call, so a frame's cost splits into the engine's and the driver's.
#include "gl_api.h"

#include <chrono>
#include <cstring>
#include <type_traits>

namespace eng::render {
namespace {

template <class F>
F Cast(void* p) {
  // Entry points come back as data pointers; the bits are the function's address.
  F f = nullptr;
  static_assert(sizeof(F) == sizeof(void*));
  std::memcpy(&f, &p, sizeof(f));
  return f;
}

template <class F>
struct Timed;
template <class R, class... A>
struct Timed<R (*)(A...)> {
  template <R (**Real)(A...)>
  static R Call(A... a) {
    const auto t0 = std::chrono::steady_clock::now();
    if constexpr (std::is_void_v<R>) {
      (*Real)(a...);
      MillisecondsInGl() += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    } else {
      R r = (*Real)(a...);
      MillisecondsInGl() += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      return r;
    }
  }
};

// The driver's own entry points (the same for every context of the process on this platform).
struct Real {
#define ZEV_GL_REAL(type, name) static inline type name = nullptr;
  ZEV_GL_FUNCTIONS(ZEV_GL_REAL)
#undef ZEV_GL_REAL
  static inline PFNGLCLEARDEPTHFPROC ClearDepthf = nullptr;
  static inline PFNGLCLEARDEPTHPROC ClearDepth = nullptr;
};

}  // namespace

double& MillisecondsInGl() {
  thread_local double ms = 0;
  return ms;
}

bool GlApi::Load(void* (*loadProc)(const char*), std::string& missing) {
  if (!loadProc) {
    missing = "the entry point look-up";
    return false;
  }
#define ZEV_GL_LOAD(type, name)                     \
  Real::name = Cast<type>(loadProc("gl" #name));    \
  if (!Real::name) {                                \
    missing = "gl" #name;                           \
    return false;                                   \
  }                                                 \
  name = &Timed<type>::template Call<&Real::name>;
  ZEV_GL_FUNCTIONS(ZEV_GL_LOAD)
#undef ZEV_GL_LOAD
  Real::ClearDepthf = Cast<PFNGLCLEARDEPTHFPROC>(loadProc("glClearDepthf"));
  Real::ClearDepth = Cast<PFNGLCLEARDEPTHPROC>(loadProc("glClearDepth"));
  if (!Real::ClearDepthf && !Real::ClearDepth) {
    missing = "glClearDepthf";
    return false;
  }
  if (Real::ClearDepthf) ClearDepthf = &Timed<PFNGLCLEARDEPTHFPROC>::template Call<&Real::ClearDepthf>;
  if (Real::ClearDepth) ClearDepth = &Timed<PFNGLCLEARDEPTHPROC>::template Call<&Real::ClearDepth>;
  return true;
}

void GlApi::SetClearDepth(float d) const {
  if (ClearDepthf) ClearDepthf(d);
  else ClearDepth(d);
}

}  // namespace eng::render
