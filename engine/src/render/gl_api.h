// The OpenGL 3.3 core / ES 3.0 entry points the GL back-end uses, loaded through the context's
// own look-up function (no loader library).
#pragma once

#include <GL/glcorearb.h>

#include <string>

namespace eng::render {

// Lists the GL functions once, as pairs of pointer type and name without the gl prefix, and lets
// each user expand the list with its own X. GlApi expands it into members, and gl_api.cpp expands
// it into static slots for the driver's addresses and into the look-up code of Load. Load stores
// the driver's address in the static slot and a timing wrapper of the same signature in the
// member, so a call through the table reads like plain GL yet adds its duration to
// MillisecondsInGl. The members start null, so Load has to return true before they are called.
#define ZEV_GL_FUNCTIONS(X)                                              \
  X(PFNGLGETSTRINGPROC, GetString)                                       \
  X(PFNGLGETINTEGERVPROC, GetIntegerv)                                   \
  X(PFNGLGETERRORPROC, GetError)                                         \
  X(PFNGLENABLEPROC, Enable)                                             \
  X(PFNGLDISABLEPROC, Disable)                                           \
  X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                       \
  X(PFNGLDEPTHFUNCPROC, DepthFunc)                                       \
  X(PFNGLDEPTHMASKPROC, DepthMask)                                       \
  X(PFNGLCOLORMASKPROC, ColorMask)                                       \
  X(PFNGLCULLFACEPROC, CullFace)                                         \
  X(PFNGLFRONTFACEPROC, FrontFace)                                       \
  X(PFNGLVIEWPORTPROC, Viewport)                                         \
  X(PFNGLSCISSORPROC, Scissor)                                           \
  X(PFNGLCLEARPROC, Clear)                                               \
  X(PFNGLCLEARCOLORPROC, ClearColor)                                     \
  X(PFNGLPOLYGONOFFSETPROC, PolygonOffset)                               \
  X(PFNGLGENBUFFERSPROC, GenBuffers)                                     \
  X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                               \
  X(PFNGLBINDBUFFERPROC, BindBuffer)                                     \
  X(PFNGLBUFFERDATAPROC, BufferData)                                     \
  X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                               \
  X(PFNGLBINDBUFFERBASEPROC, BindBufferBase)                             \
  X(PFNGLBINDBUFFERRANGEPROC, BindBufferRange)                           \
  X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                           \
  X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                     \
  X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                           \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)           \
  X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                   \
  X(PFNGLCREATESHADERPROC, CreateShader)                                 \
  X(PFNGLSHADERSOURCEPROC, ShaderSource)                                 \
  X(PFNGLCOMPILESHADERPROC, CompileShader)                               \
  X(PFNGLGETSHADERIVPROC, GetShaderiv)                                   \
  X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                         \
  X(PFNGLDELETESHADERPROC, DeleteShader)                                 \
  X(PFNGLCREATEPROGRAMPROC, CreateProgram)                               \
  X(PFNGLATTACHSHADERPROC, AttachShader)                                 \
  X(PFNGLLINKPROGRAMPROC, LinkProgram)                                   \
  X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                 \
  X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                       \
  X(PFNGLUSEPROGRAMPROC, UseProgram)                                     \
  X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                               \
  X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                     \
  X(PFNGLGETACTIVEUNIFORMPROC, GetActiveUniform)                         \
  X(PFNGLGETUNIFORMBLOCKINDEXPROC, GetUniformBlockIndex)                 \
  X(PFNGLUNIFORMBLOCKBINDINGPROC, UniformBlockBinding)                   \
  X(PFNGLUNIFORM1IPROC, Uniform1i)                                       \
  X(PFNGLUNIFORM1IVPROC, Uniform1iv)                                     \
  X(PFNGLUNIFORM1FPROC, Uniform1f)                                       \
  X(PFNGLUNIFORM2FPROC, Uniform2f)                                       \
  X(PFNGLUNIFORM4FPROC, Uniform4f)                                       \
  X(PFNGLUNIFORMMATRIX3FVPROC, UniformMatrix3fv)                         \
  X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                         \
  X(PFNGLGENTEXTURESPROC, GenTextures)                                   \
  X(PFNGLDELETETEXTURESPROC, DeleteTextures)                             \
  X(PFNGLBINDTEXTUREPROC, BindTexture)                                   \
  X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                               \
  X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                     \
  X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                               \
  X(PFNGLTEXPARAMETERIPROC, TexParameteri)                               \
  X(PFNGLGENERATEMIPMAPPROC, GenerateMipmap)                             \
  X(PFNGLPIXELSTOREIPROC, PixelStorei)                                   \
  X(PFNGLGENSAMPLERSPROC, GenSamplers)                                   \
  X(PFNGLDELETESAMPLERSPROC, DeleteSamplers)                             \
  X(PFNGLBINDSAMPLERPROC, BindSampler)                                   \
  X(PFNGLSAMPLERPARAMETERIPROC, SamplerParameteri)                       \
  X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                           \
  X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                     \
  X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                           \
  X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                 \
  X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)           \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)             \
  X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                         \
  X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                   \
  X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                         \
  X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)                   \
  X(PFNGLREADPIXELSPROC, ReadPixels)                                     \
  X(PFNGLREADBUFFERPROC, ReadBuffer)                                     \
  X(PFNGLDRAWBUFFERSPROC, DrawBuffers)                                   \
  X(PFNGLDRAWELEMENTSPROC, DrawElements)                                 \
  X(PFNGLDRAWELEMENTSINSTANCEDPROC, DrawElementsInstanced)               \
  X(PFNGLDRAWARRAYSPROC, DrawArrays)                                     \
  X(PFNGLDRAWARRAYSINSTANCEDPROC, DrawArraysInstanced)                   \
  X(PFNGLVERTEXATTRIBDIVISORPROC, VertexAttribDivisor)                   \
  X(PFNGLFINISHPROC, Finish)                                             \
  X(PFNGLFLUSHPROC, Flush)

// A table of plain function pointers that owns no GL object. The wrappers Load puts here don't
// hold the driver's address themselves: they read it at each call from static slots shared by the
// whole process, so a second table loaded later refills the slots the first one calls through.
// Load stops at the first name it cannot find, which leaves the members before it set and those
// after it as they were; after a false result the table is only partly usable.
struct GlApi {
// Turns a pair such as PFNGLFLUSHPROC, Flush into a member Flush of that pointer type, set to
// null. Load builds the look-up string from the same name, "gl" plus Flush giving "glFlush", so a
// name in the list must match the GL spelling exactly after the prefix.
#define ZEV_GL_MEMBER(type, name) type name = nullptr;
  // Every function in the list is mandatory: one that the context lacks makes Load fail. A
  // function that may be absent therefore has to be declared separately and tested for null, as
  // the two clear-depth pointers below are. Load goes through the list in order, so with both
  // GetError and Flush absent it reports glGetError.
  ZEV_GL_FUNCTIONS(ZEV_GL_MEMBER)
#undef ZEV_GL_MEMBER
  PFNGLCLEARDEPTHFPROC ClearDepthf = nullptr;  // ES and 4.1+; emulated through ClearDepth on 3.3
  // The desktop form, which takes a double. Load needs only one of the pair and fails only when
  // both are absent, so either pointer may still be null after a successful Load; callers go
  // through SetClearDepth instead of picking one.
  PFNGLCLEARDEPTHPROC ClearDepth = nullptr;

  /// False with `missing` naming the first entry point the context lacks. Every call through
  /// this table adds its time to MillisecondsInGl.
  bool Load(void* (*loadProc)(const char*), std::string& missing);
  // Uses the float form when it was loaded and otherwise passes d, widened to double, to the
  // desktop form. That second branch has no null test: it relies on Load having returned true,
  // which guarantees one of the two. The value is context state that stays until it is set again
  // and takes effect at the next clear of the depth buffer: GlDecalPass::Begin sets 1 once, and
  // each depth clear in Paint then uses it.
  void SetClearDepth(float d) const;
};

/// Time this thread has spent inside GL calls made through a GlApi: the driver's share of the
/// frame (a software driver transforms and bins there, and any call may wait for the GPU).
double& MillisecondsInGl();

}  // namespace eng::render
