// The renderer's GLSL programs: written once, prefixed for desktop (330 core) or phones (300 es).
#pragma once

#include "engine/render.h"

namespace eng::render {

enum class Program : int {
  LitMetallic,
  LitSpecular,
  LitSpecularMasked,
  LitMetallicColorMask,
  LitSpecularColorMask,
  Unlit,
  Sky,
  Water,
  Projector,
  Ui,
  Depth,
  Saturation,
  DecalPaint,
  Particle,
  Count
};
inline constexpr int kProgramCount = static_cast<int>(Program::Count);

ShaderSource ProgramSource(Program program, bool es);
/// The program that draws meshes with the shader at `index` in KnownShaders().
Program ProgramForShader(int index);

/// Placements per instanced draw (one uniform block of InstanceData).
inline constexpr int kInstancesPerDraw = 128;

// Texture units: material samplers take 0..5 in declaration order; the shadow map sits last.
inline constexpr int kShadowUnit = 7;
// The view's point and spot lights (u_LocalLights) and their grid of cells (u_LightCells).
inline constexpr int kLocalLightsUnit = 8;
inline constexpr int kLightCellsUnit = 9;
inline constexpr int kLightCellsRowLength = 1024;  // texels per row of u_LightCells

// Bits of u_Features: which optional inputs the material provides.
inline constexpr int kFeatureDecal = 1;
inline constexpr int kFeatureCube = 2;
inline constexpr int kFeatureIllum = 4;
inline constexpr int kFeatureMaskTex = 8;
inline constexpr int kFeatureCutout = 16;
inline constexpr int kFeatureTexture = 32;  // projector: a brush texture is bound
/// One of the five lit programs.
bool IsLitProgram(Program program);
/// A lit program built for one kind of draw: `lights` fixes how many of the per-object lights it
/// reads (-1: the count stays the uniform u_LightN); without `localLit` it skips the point and
/// spot lights of the view's light grid.
ShaderSource LitVariantSource(Program program, int lights, bool localLit, bool es);

}  // namespace eng::render
