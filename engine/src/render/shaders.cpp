// GLSL sources of every program. Each stage is one body shared by desktop and phone builds; only
// the version line and precision statements differ.
#include "shaders.h"

#include <string>

namespace eng::render {
namespace {

// Per-frame values every 3-D program reads; the layout must match FrameBlock in gl_renderer.cpp.
const char* kFrameBlock = R"(
layout(std140) uniform Frame {
  mat4 u_View;
  mat4 u_Proj;
  mat4 u_ViewProj;
  mat4 u_ShadowMatrix;
  vec4 u_CameraPos;     // xyz; w: seconds of game time
  vec4 u_Ambient;       // rgb; w: reflection intensity
  vec4 u_FogColor;      // rgb; w: density (0: none)
  vec4 u_SunDir;        // towards the sun
  vec4 u_SunColor;
  vec4 u_SkyZenith;
  vec4 u_SkyHorizon;
  vec4 u_SkyGround;
  vec4 u_ShadowParams;  // strength, depth bias, soft, texel size
  ivec4 u_Counts;       // lights in view, shadowed light (-1: none)
  vec4 u_LightGrid;     // the local lights' grid: origin x, z; 1 / cell size
  ivec4 u_LightGridSize;  // cells across and down (0: no local lights); where the indices start
  vec4 u_LightPos[32];    // xyz; w: 0 directional (xyz towards the light), 1 point, 2 spot
  vec4 u_LightDir[32];    // xyz where a spot shines; w: cosine of the outer cone
  vec4 u_LightColor[32];  // rgb; a: 1 / range²
  vec4 u_LightParams[32]; // x: cosine of the inner cone
};
)";

// Placements of one instanced draw; the layout must match InstanceData in gl_renderer.cpp.
const char* kInstanceBlock = R"(
struct InstanceData {
  mat4 model;
  mat4 normal;  // the inverse transpose of the model's 3×3, in the upper left
};
layout(std140) uniform Instances { InstanceData u_Instances[128]; };
)";

// Serves the lit, unlit and water programs. gl_InstanceID picks the placement, so one draw can
// place at most the 128 instances the block holds. Normals go through their own matrix because a
// non-uniform scale would tilt them off the surface, and they leave here without unit length, so
// the lighting stages normalize them. v_UV carries the material's tiling and offset: a coordinate
// of 0.5 with scale 2 and offset 0.25 becomes 1.25. v_UV0 stays untiled for the decal. v_ShadowPos
// is still homogeneous; ShadowFactor does the divide.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec2 a_UV;
layout(location = 3) in vec4 a_Color;
uniform vec4 _MainTex_ST;
out vec3 v_WorldPos;
out vec3 v_Normal;
out vec2 v_UV;
out vec2 v_UV0;
out vec4 v_Color;
out vec4 v_ShadowPos;
void main() {
  vec4 wp = u_Instances[gl_InstanceID].model * vec4(a_Position, 1.0);
  v_WorldPos = wp.xyz;
  v_Normal = mat3(u_Instances[gl_InstanceID].normal) * a_Normal;
  v_UV = a_UV * _MainTex_ST.xy + _MainTex_ST.zw;
  v_UV0 = a_UV;
  v_Color = a_Color;
  v_ShadowPos = u_ShadowMatrix * wp;
  gl_Position = u_ViewProj * wp;
}
)";

// Shared by lit surfaces and water: shadows, sky reflection without a cube, fog.
const char* kLightingCommon = R"(
uniform highp sampler2DShadow u_ShadowMap;
uniform float u_Receive;
float ShadowFactor(vec4 sp) {
  if (u_ShadowParams.x <= 0.0 || u_Receive < 0.5) return 1.0;
  vec3 p = sp.xyz / sp.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  p.z -= u_ShadowParams.y;
  // One tap: a soft shadow's map filters linearly, so the comparison already blends the four
  // nearest texels; a hard one's map takes the nearest. Four taps cost a tenth of a level's frame
  // on software OpenGL for an edge barely wider.
  float s = texture(u_ShadowMap, p);
  // Fade out towards the edge of the shadowed distance instead of ending on a line.
  vec2 edge = min(p.xy, 1.0 - p.xy);
  float fade = clamp(min(edge.x, edge.y) * 20.0, 0.0, 1.0);
  return mix(1.0, s, u_ShadowParams.x * fade);
}
// (1 - cos)^5 by multiplying: a software rasteriser makes pow a logarithm and an exponential.
float Fresnel5(float cosine) {
  float k = 1.0 - max(cosine, 0.0);
  float k2 = k * k;
  return k2 * k2 * k;
}
vec3 SkyReflection(vec3 r) {
  if (r.y >= 0.0) return mix(u_SkyHorizon.rgb, u_SkyZenith.rgb, sqrt(r.y));
  return mix(u_SkyHorizon.rgb, u_SkyGround.rgb, min(1.0, -r.y * 4.0));
}
// The view's point and spot lights, by cell of the ground plane: each pixel reads only the lights
// whose reach covers its cell. u_LocalLights holds three texels per light (one light per row):
// position and 1 / range², colour and the cone's inner cosine, direction and the outer cosine
// (below -1 for a point light). u_LightCells holds per cell its first index (low 24 bits, after
// u_LightGridSize.z) and count (above), then the light indices, kLightCellsRowLength per row.
uniform highp sampler2D u_LocalLights;
uniform highp isampler2D u_LightCells;
int LightCell(int i) { return texelFetch(u_LightCells, ivec2(i & 1023, i >> 10), 0).r; }
void LocalLights(vec3 p, vec3 n, vec3 toEye, float power, inout vec3 diffuse, inout vec3 specular) {
  if (u_LightGridSize.x <= 0) return;
  ivec2 c = ivec2(floor((p.xz - u_LightGrid.xy) * u_LightGrid.z));
  if (c.x < 0 || c.y < 0 || c.x >= u_LightGridSize.x || c.y >= u_LightGridSize.y) return;
  int cell = LightCell(c.y * u_LightGridSize.x + c.x);
  int first = u_LightGridSize.z + (cell & 0xffffff);
  int count = (cell >> 24) & 255;
  for (int k = 0; k < count; ++k) {
    int li = LightCell(first + k);
    vec4 a = texelFetch(u_LocalLights, ivec2(0, li), 0);
    vec3 d = a.xyz - p;
    float dist2 = dot(d, d);
    float reach = 1.0 - dist2 * a.w;
    if (reach <= 0.0) continue;
    vec3 l = d * inversesqrt(max(dist2, 1e-8));
    float ndl = dot(n, l);
    if (ndl <= 0.0) continue;
    vec4 b = texelFetch(u_LocalLights, ivec2(1, li), 0);
    vec4 s = texelFetch(u_LocalLights, ivec2(2, li), 0);
    float atten = reach * reach;
    if (s.w > -1.5) atten *= smoothstep(s.w, b.w, dot(-l, s.xyz));
    vec3 col = b.rgb * (atten * ndl);
    diffuse += col;
    vec3 h = normalize(l + toEye);
    specular += col * pow(max(dot(n, h), 0.0), power) * ((power + 8.0) * 0.04);
  }
}
vec3 ApplyFog(vec3 c, vec3 worldPos) {
  float f = exp(-u_FogColor.a * length(u_CameraPos.xyz - worldPos));
  return mix(u_FogColor.rgb, c, f);
}
)";

// Bits of u_Features switch the optional inputs: 1 decal, 2 cube map, 4 emission mask, 8 colour
// mask, 16 alpha test. The decal is mixed in after the mask tints so that they do not recolour it,
// and the metallic split comes last because it needs the finished albedo. Gloss becomes an
// exponent from 2 to 2048; 0.5 gives 64. A light of range 10 has 1 / range² = 0.01, so at distance
// 5 it keeps (1 - 0.25)² = 0.5625. The index array bounds a draw to eight lights, and a shadowed
// light of -1 matches none of them.
const char* kLitFragment = R"(
in vec3 v_WorldPos;
in vec3 v_Normal;
in vec2 v_UV;
in vec2 v_UV0;
in vec4 v_Color;
in vec4 v_ShadowPos;
layout(location = 0) out vec4 o_Color;

uniform sampler2D _MainTex;
uniform sampler2D _DecalTex;
uniform sampler2D _Illum;
uniform samplerCube _Cube;
uniform vec4 _Color;
uniform vec4 _EmissionColor;
uniform float _Glossiness;
uniform float _Cutoff;
#ifdef SPECULAR
uniform vec4 _SpecColor;
#else
uniform float _Metallic;
#endif
#ifdef MASKED
uniform vec4 _MaskColor;
#endif
#ifdef COLORMASK
uniform sampler2D _MaskTex;
uniform vec4 _RedColor;
uniform vec4 _GreenColor;
uniform vec4 _BlueColor;
uniform vec4 _AlphaColor;
#endif
uniform int u_Features;
uniform int u_LightIdx[8];
uniform int u_LightN;

void main() {
  vec4 tex = texture(_MainTex, v_UV);
  vec3 albedo = tex.rgb * _Color.rgb * v_Color.rgb;
  float alpha = tex.a * _Color.a * v_Color.a;
#ifdef MASKED
  // The main texture's alpha marks the paintable area; the surface itself stays opaque.
  albedo = mix(albedo, albedo * _MaskColor.rgb, tex.a);
  alpha = _Color.a * v_Color.a;
#endif
#ifdef COLORMASK
  if ((u_Features & 8) != 0) {
    vec4 m = texture(_MaskTex, v_UV);
    albedo = mix(albedo, tex.rgb * _RedColor.rgb, m.r * _RedColor.a);
    albedo = mix(albedo, tex.rgb * _GreenColor.rgb, m.g * _GreenColor.a);
    albedo = mix(albedo, tex.rgb * _BlueColor.rgb, m.b * _BlueColor.a);
    albedo = mix(albedo, tex.rgb * _AlphaColor.rgb, m.a * _AlphaColor.a);
  }
#endif
  if ((u_Features & 1) != 0) {
    vec4 d = texture(_DecalTex, v_UV0);
    albedo = mix(albedo, d.rgb, d.a);
  }
  // The alpha test stays on a uniform, not compiled out for opaque materials: on software OpenGL
  // a level's frame cost half as much again when opaque programs had no discard at all (measured
  // twice; the early depth test that allows does not pay there).
  if ((u_Features & 16) != 0 && alpha < _Cutoff) discard;
#ifdef SPECULAR
  vec3 specColor = _SpecColor.rgb;
#else
  vec3 specColor = mix(vec3(0.04), albedo, _Metallic);
  albedo *= 1.0 - _Metallic;
#endif
  float gloss = clamp(_Glossiness, 0.0, 1.0);
  float power = exp2(10.0 * gloss + 1.0);
  vec3 n = normalize(v_Normal);
  vec3 toEye = normalize(u_CameraPos.xyz - v_WorldPos);
  float shadow = ShadowFactor(v_ShadowPos);
  vec3 diffuse = u_Ambient.rgb;
  vec3 specular = vec3(0.0);
#ifdef FIXED_LIGHT_COUNT
  // A variant built for one draw's light count unrolls the loop: a rasteriser that masks lanes
  // rather than branching pays for a pass of the body beyond the last light otherwise.
  for (int i = 0; i < FIXED_LIGHT_COUNT; ++i) {
#else
  for (int i = 0; i < u_LightN; ++i) {
#endif
    int li = u_LightIdx[i];
    vec4 lp = u_LightPos[li];
    vec3 l;
    float atten = 1.0;
    if (lp.w == 0.0) {
      l = lp.xyz;
    } else {
      vec3 d = lp.xyz - v_WorldPos;
      float dist2 = dot(d, d);
      l = d * inversesqrt(max(dist2, 1e-8));
      float k = clamp(1.0 - dist2 * u_LightColor[li].a, 0.0, 1.0);
      atten = k * k;
      if (lp.w == 2.0) atten *= smoothstep(u_LightDir[li].w, u_LightParams[li].x, dot(-l, u_LightDir[li].xyz));
    }
    if (li == u_Counts.y) atten *= shadow;
    float ndl = max(dot(n, l), 0.0);
    vec3 c = u_LightColor[li].rgb * (atten * ndl);
    diffuse += c;
    vec3 h = normalize(l + toEye);
    specular += c * pow(max(dot(n, h), 0.0), power) * ((power + 8.0) * 0.04);
  }
#ifndef NO_LOCAL_LIGHTS  // a variant for draws no lamp of the view reaches
  LocalLights(v_WorldPos, n, toEye, power, diffuse, specular);
#endif
  vec3 color = albedo * diffuse + specColor * specular;
  vec3 r = reflect(-toEye, n);
  vec3 env = (u_Features & 2) != 0 ? texture(_Cube, r).rgb : SkyReflection(r);
  float fresnel = Fresnel5(dot(n, toEye));
  color += env * mix(specColor, vec3(1.0), fresnel) * (gloss * gloss * u_Ambient.w);
  float illum = (u_Features & 4) != 0 ? texture(_Illum, v_UV).a : 1.0;
  color += _EmissionColor.rgb * illum;
  o_Color = vec4(ApplyFog(color, v_WorldPos), alpha);
}
)";

// Texture, material colour and vertex colour are multiplied, alpha included, with no light, shadow
// or fog. Its table row leaves the lighting text out, so ShadowFactor and ApplyFog cannot be
// called here unless that flag changes too.
const char* kUnlitFragment = R"(
in vec3 v_WorldPos;
in vec3 v_Normal;
in vec2 v_UV;
in vec2 v_UV0;
in vec4 v_Color;
in vec4 v_ShadowPos;
layout(location = 0) out vec4 o_Color;
uniform sampler2D _MainTex;
uniform vec4 _Color;
void main() { o_Color = texture(_MainTex, v_UV) * _Color * v_Color; }
)";

// The waves bend just the normal; the mesh itself stays flat. They are computed from world x and
// z, so neighbouring pieces of water with the same settings continue one pattern without a seam.
// Each sum of two waves lies within -2..2, so the normal is pushed sideways by at most 0.12 per
// axis. Seen straight on, the reflection share is 0.04, rising to 1 at a grazing angle, and
// opacity follows it: a colour alpha of 0.5 gives 0.52 straight on. LocalLights is not called, so
// point and spot lamps from the grid do not show on water.
const char* kWaterFragment = R"(
in vec3 v_WorldPos;
in vec3 v_Normal;
in vec2 v_UV;
in vec2 v_UV0;
in vec4 v_Color;
in vec4 v_ShadowPos;
layout(location = 0) out vec4 o_Color;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform float _WaveScale;
uniform vec4 _WaveSpeed;
uniform float _Glossiness;
void main() {
  // Two crossing wave trains bend the normal; cheap enough for any phone.
  float t = u_CameraPos.w;
  vec2 p = v_WorldPos.xz * _WaveScale * 10.0;
  float a = sin(p.x * 1.7 + t * _WaveSpeed.x) + sin(p.y * 2.3 + t * _WaveSpeed.y);
  float b = cos(p.x * 2.1 - t * _WaveSpeed.z) + cos(p.y * 1.3 + t * _WaveSpeed.w);
  vec3 n = normalize(normalize(v_Normal) + vec3(a, 0.0, b) * 0.06);
  vec3 toEye = normalize(u_CameraPos.xyz - v_WorldPos);
  float fresnel = 0.04 + 0.96 * Fresnel5(dot(n, toEye));
  vec3 base = _Color.rgb * texture(_MainTex, v_UV).rgb * (u_Ambient.rgb + u_SunColor.rgb * max(u_SunDir.y, 0.0));
  vec3 env = SkyReflection(reflect(-toEye, n)) * u_Ambient.w;
  float power = exp2(10.0 * clamp(_Glossiness, 0.0, 1.0) + 1.0);
  vec3 h = normalize(u_SunDir.xyz + toEye);
  vec3 specular = u_SunColor.rgb * pow(max(dot(n, h), 0.0), power) * ShadowFactor(v_ShadowPos);
  vec3 color = mix(base, env, fresnel) + specular;
  o_Color = vec4(ApplyFog(color, v_WorldPos), mix(_Color.a, 1.0, fresnel));
}
)";

// Needs no vertex buffer: vertex numbers 0, 1 and 2 give the corners (-1,-1), (3,-1) and (-1,3),
// one triangle that covers the whole screen without a diagonal seam. With z equal to w the depth
// is that of the far plane, so a depth test against a buffer cleared to 1 has to accept equal
// values for these pixels to pass.
const char* kFullScreenVertex = R"(
out vec2 v_NDC;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  v_NDC = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Each pixel is carried back to the far plane, and subtracting the camera position gives the view
// direction. A zero _SunDirection means the frame's own sun is used. Daylight is 0.3 with the sun
// on the horizon, reaches 1 at a height of 0.175 and never falls below 0.05. Below the horizon the
// colour turns fully into ground once d.y reaches -1/12. The lower limit on the sun's size keeps
// the two smoothstep edges apart, since equal edges have no defined result.
const char* kSkyFragment = R"(
in vec2 v_NDC;
layout(location = 0) out vec4 o_Color;
uniform mat4 u_InvViewProj;
uniform vec4 _SkyTint;
uniform vec4 _GroundColor;
uniform vec4 _SunTint;
uniform float _SunSize;
uniform float _AtmosphereThickness;
uniform float _Exposure;
uniform vec4 _SunDirection;
void main() {
  vec4 far = u_InvViewProj * vec4(v_NDC, 1.0, 1.0);
  vec3 d = normalize(far.xyz / far.w - u_CameraPos.xyz);
  vec3 sun = dot(_SunDirection.xyz, _SunDirection.xyz) > 0.0 ? normalize(_SunDirection.xyz) : u_SunDir.xyz;
  float thick = max(_AtmosphereThickness, 0.05);
  // Thin air reads deep blue at the zenith; thicker air whitens and warms the horizon.
  vec3 zenith = vec3(0.18, 0.42, 0.9) * _SkyTint.rgb * 2.0 / (0.6 + 0.4 * thick);
  vec3 horizon = mix(vec3(0.72, 0.82, 0.95), vec3(0.95, 0.85, 0.7), clamp((thick - 1.0) * 0.5, 0.0, 1.0));
  float day = clamp(sun.y * 4.0 + 0.3, 0.05, 1.0);
  float up = max(d.y, 0.0);
  vec3 sky = mix(horizon, zenith, pow(up, 0.45));
  float toSun = max(dot(d, sun), 0.0);
  float low = 1.0 - clamp(sun.y * 2.0, 0.0, 1.0);
  sky += vec3(1.0, 0.55, 0.25) * pow(toSun, 6.0) * low * thick * 0.6;
  sky *= day;
  vec3 ground = _GroundColor.rgb * day;
  vec3 c = d.y >= 0.0 ? sky : mix(horizon * day, ground, clamp(-d.y * 12.0, 0.0, 1.0));
  float size = max(_SunSize, 0.001);
  float disc = smoothstep(1.0 - size * 0.02, 1.0 - size * 0.012, toSun);
  c += _SunTint.rgb * u_SunColor.rgb * disc * 4.0 * step(0.0, d.y + 0.02);
  o_Color = vec4(c * _Exposure, 1.0);
}
)";

// Draws the receiving meshes again with the same placement and camera formula as kMeshVertex, so
// the projected picture lands on their surfaces. The position in the projector's space is passed
// on undivided, because a perspective divide does not interpolate linearly and has to happen per
// pixel.
const char* kProjectorVertex = R"(
layout(location = 0) in vec3 a_Position;
uniform mat4 u_ProjectorMatrix;
out vec4 v_ProjPos;
out vec3 v_WorldPos;
void main() {
  vec4 wp = u_Instances[gl_InstanceID].model * vec4(a_Position, 1.0);
  v_ProjPos = u_ProjectorMatrix * wp;
  v_WorldPos = wp.xyz;
  gl_Position = u_ViewProj * wp;
}
)";

// Pixels outside the projector's box are dropped first, so the picture's border is not smeared
// over everything beyond it. Inside, -1..1 maps to 0..1 texture coordinates. With feature bit 32
// the brush shape comes from the texture's alpha alone; its colours are ignored and _Color
// supplies the tint.
const char* kProjectorFragment = R"(
in vec4 v_ProjPos;
in vec3 v_WorldPos;
layout(location = 0) out vec4 o_Color;
uniform sampler2D _ShadowTex;
uniform vec4 _Color;
uniform int u_Features;
void main() {
  vec3 p = v_ProjPos.xyz / v_ProjPos.w;
  if (any(greaterThan(abs(p), vec3(1.0)))) discard;
  vec2 uv = p.xy * 0.5 + 0.5;
  float brush = (u_Features & 32) != 0 ? texture(_ShadowTex, uv).a : smoothstep(1.0, 0.75, length(p.xy));
  o_Color = vec4(_Color.rgb, _Color.a * brush);
}
)";

// Positions arrive in the units of u_Screen and are mapped to clip space without a flip, so y
// counts upwards from the bottom edge. On an 800 by 600 screen, (400, 300) lands on (0, 0) and
// (800, 600) on (1, 1). a_Shape has to be the same at all corners of a quad, otherwise
// interpolation would change its size and radius across the surface.
const char* kUiVertex = R"(
layout(location = 0) in vec2 a_Position;
layout(location = 1) in vec2 a_UV;
layout(location = 2) in vec4 a_Color;
layout(location = 3) in vec2 a_Local;
layout(location = 4) in vec4 a_Shape;
uniform vec2 u_Screen;
out vec2 v_UV;
out vec4 v_Color;
out vec2 v_Local;
out vec4 v_Shape;
void main() {
  v_UV = a_UV;
  v_Color = a_Color;
  v_Local = a_Local;
  v_Shape = a_Shape;
  gl_Position = vec4(a_Position / u_Screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// For text, the texture's red channel is coverage and the colour comes from the vertices. Other
// quads multiply by the texture, so a plain coloured one needs a white texture bound. Rounded
// corners use the signed distance to the outline, faded over one pixel. With half size 50 by 20
// and radius 8, the middle of the right edge has distance 0 and keeps half its alpha, while the
// sharp corner is about 3.3 outside and vanishes. A radius of 0 skips this, leaving straight edges
// unfaded.
const char* kUiFragment = R"(
in vec2 v_UV;
in vec4 v_Color;
in vec2 v_Local;
in vec4 v_Shape;  // half width, half height, corner radius (pixels), 1 for text
layout(location = 0) out vec4 o_Color;
uniform sampler2D u_Texture;
void main() {
  vec4 t = texture(u_Texture, v_UV);
  if (v_Shape.w > 0.5) {
    o_Color = vec4(v_Color.rgb, v_Color.a * t.r);
    return;
  }
  vec4 c = v_Color * t;
  float r = v_Shape.z;
  if (r > 0.0) {
    vec2 q = abs(v_Local) - v_Shape.xy + r;
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    c.a *= clamp(0.5 - d, 0.0, 1.0);
  }
  o_Color = c;
}
)";

// Takes its view from u_LightViewProj instead of the frame block, so the caller sets that uniform
// for each depth map. Placements still come from the instance block, which keeps a caster in the
// same place as its visible mesh.
const char* kDepthVertex = R"(
layout(location = 0) in vec3 a_Position;
uniform mat4 u_LightViewProj;
void main() { gl_Position = u_LightViewProj * (u_Instances[gl_InstanceID].model * vec4(a_Position, 1.0)); }
)";

// The useful result is the depth the rasteriser writes. The constant colour carries no information
// and merely fills a colour target if one is attached.
const char* kDepthFragment = R"(
layout(location = 0) out vec4 o_Color;
void main() { o_Color = vec4(1.0); }
)";

// Saturation 0 gives grey, 1 leaves the picture as it is, and larger values push colours away from
// grey. Pure red at 2 has grey 0.299, so red becomes 1.701 and green -0.299, which is why negative
// results are cut to 0. The source must not be the texture being drawn into, because OpenGL leaves
// such a read undefined.
const char* kSaturationFragment = R"(
in vec2 v_NDC;
layout(location = 0) out vec4 o_Color;
uniform sampler2D u_Source;
uniform float u_Saturation;
void main() {
  vec3 c = texture(u_Source, v_NDC * 0.5 + 0.5).rgb;
  float grey = dot(c, vec3(0.299, 0.587, 0.114));
  o_Color = vec4(max(mix(vec3(grey), c, u_Saturation), 0.0), 1.0);
}
)";

// A paint layer's triangles drawn where they lie in texture space; each texel finds its place in
// the decal through the spot's projection, and takes paint only where the spot sees it.
const char* kDecalPaintVertex = R"(
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec2 a_UV;
uniform mat4 u_SpotViewProj;
out vec3 v_Spot;  // picture x, y and depth, each 0..1 inside the spot's box
void main() {
  v_Spot = (u_SpotViewProj * vec4(a_Position, 1.0)).xyz * 0.5 + 0.5;
  gl_Position = vec4(a_UV * 2.0 - 1.0, 0.0, 1.0);
}
)";

// A texel takes paint if it lies inside the spot's box and is no deeper than the nearest surface
// in the spot's depth map, plus the bias that stops a surface from hiding itself. The map is taken
// as square, since its width sizes both axes. The clamp covers the far border: at p.x = 1 a 512
// map would give cell 512, so 511 is read. When erasing, the unpainted picture is fetched at the
// target's own pixel position, so both must have the same size. Colour and alpha are erased in
// separate passes, each scaled by its own strength.
const char* kDecalPaintFragment = R"(
in vec3 v_Spot;
layout(location = 0) out vec4 o_Color;
uniform highp sampler2D u_SpotDepth;
uniform sampler2D u_Decal;
uniform sampler2D u_Unpainted;
uniform vec4 u_Tint;         // rgb multiplies the picture; a: colour alpha × strength
uniform float u_DepthBias;
uniform int u_Mode;          // 0 stamp; erase in two passes: 1 colour, 2 alpha
void main() {
  vec3 p = v_Spot;
  if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0 || p.z < 0.0 || p.z > 1.0) discard;
  int n = textureSize(u_SpotDepth, 0).x;
  ivec2 cell = clamp(ivec2(p.xy * float(n)), ivec2(0), ivec2(n - 1));
  if (p.z > texelFetch(u_SpotDepth, cell, 0).r + u_DepthBias) discard;
  vec4 d = textureLod(u_Decal, p.xy, 0.0);
  float k = clamp(d.a * u_Tint.a, 0.0, 1.0);
  if (u_Mode == 0) {
    o_Color = vec4(d.rgb * u_Tint.rgb, k);
  } else {
    vec4 b = texelFetch(u_Unpainted, ivec2(gl_FragCoord.xy), 0);
    o_Color = u_Mode == 1 ? vec4(b.rgb, k) : vec4(0.0, 0.0, 0.0, b.a * k);
  }
}
)";

// Particles: one camera-facing square per instance, its corners from the vertex number (a strip
// of four), its centre, size and colour from per-instance attributes.
const char* kParticleVertex = R"(
layout(location = 0) in vec4 a_CentreSize;  // world xyz, metres across
layout(location = 1) in vec4 a_Tint;
out vec2 v_UV;
out vec4 v_Color;
out float v_Fog;
void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1));
  v_UV = corner;
  v_Color = a_Tint;
  vec3 right = vec3(u_View[0][0], u_View[1][0], u_View[2][0]);
  vec3 up = vec3(u_View[0][1], u_View[1][1], u_View[2][1]);
  vec2 offset = (corner - 0.5) * a_CentreSize.w;
  vec3 wp = a_CentreSize.xyz + right * offset.x + up * offset.y;
  float d = length(wp - u_CameraPos.xyz);
  v_Fog = u_FogColor.w > 0.0 ? exp(-u_FogColor.w * d) : 1.0;
  gl_Position = u_ViewProj * vec4(wp, 1.0);
}
)";

// The soft spot keeps full alpha in its centre, 0.75 halfway out and nothing at the rim, which
// also hides the square's corners. Nearly transparent pixels are discarded before blending. The
// additive path has alpha multiplied into the colour already, so its blending should simply add;
// fading to fog colour there would brighten the haze behind it, so it fades to black instead.
const char* kParticleFragment = R"(
in vec2 v_UV;
in vec4 v_Color;
in float v_Fog;
layout(location = 0) out vec4 o_Color;
uniform sampler2D u_Texture;
uniform int u_Soft;      // 1: no picture, a round spot that fades to its edge
uniform int u_Additive;  // 1: the colour is added, so fog fades it towards nothing
void main() {
  vec4 c = v_Color;
  if (u_Soft == 1) {
    float r = length(v_UV - 0.5) * 2.0;
    c.a *= clamp(1.0 - r * r, 0.0, 1.0);
  } else {
    c *= texture(u_Texture, v_UV);
  }
  if (c.a <= 0.002) discard;
  if (u_Additive == 1) {
    o_Color = vec4(c.rgb * c.a * v_Fog, 1.0);
  } else {
    o_Color = vec4(mix(u_FogColor.rgb, c.rgb, v_Fog), c.a);
  }
}
)";

// Describes how one program's text is put together. The flags choose which shared blocks
// ProgramSource places in front of the stage bodies, so a body may use a block's names only if its
// flag is set.
struct Def {
  // Becomes the source's program name, and the first part of the name of its lit variants.
  const char* name;
  // Goes into both stages ahead of all shared text. Each define must end with a newline, or it
  // would swallow whatever follows.
  const char* defines;
  const char* vertex;
  const char* fragment;
  // Added to both stages, so it must be set when either of them reads a frame value; unlit needs
  // it for the vertex stage alone.
  bool frameBlock;
  // Added to the fragment stage only. The lighting text reads frame values, so this flag requires
  // frameBlock as well.
  bool lighting;
  // Added to the vertex stage only, for bodies that look up u_Instances.
  bool instanced;
};

// Indexed by the numeric value of Program, so the rows must stay in the order of that enum.
// Swapping two rows still compiles but hands out the wrong shader, and a missing row would leave
// null pointers that ProgramSource then reads.
const Def kDefs[kProgramCount] = {
    {"lit-metallic", "", kMeshVertex, kLitFragment, true, true, true},
    {"lit-specular", "#define SPECULAR\n", kMeshVertex, kLitFragment, true, true, true},
    {"lit-specular-masked", "#define SPECULAR\n#define MASKED\n", kMeshVertex, kLitFragment, true, true, true},
    {"lit-metallic-colormask", "#define COLORMASK\n", kMeshVertex, kLitFragment, true, true, true},
    {"lit-specular-colormask", "#define SPECULAR\n#define COLORMASK\n", kMeshVertex, kLitFragment, true, true, true},
    {"unlit", "", kMeshVertex, kUnlitFragment, true, false, true},
    {"sky", "", kFullScreenVertex, kSkyFragment, true, false, false},
    {"water", "", kMeshVertex, kWaterFragment, true, true, true},
    {"projector", "", kProjectorVertex, kProjectorFragment, true, false, true},
    {"ui", "", kUiVertex, kUiFragment, false, false, false},
    {"depth", "", kDepthVertex, kDepthFragment, false, false, true},
    {"saturation", "", kFullScreenVertex, kSaturationFragment, false, false, false},
    {"decal-paint", "", kDecalPaintVertex, kDecalPaintFragment, false, false, false},
    {"particle", "", kParticleVertex, kParticleFragment, true, false, false},
};

// Returns the text that has to open a stage. GLSL requires the version line to come before
// everything else but comments and white space, so callers append to this result and never put
// text in front of it.
std::string Header(bool es, bool fragment) {
  // Desktop GLSL has default precisions for all its types, so the version line is enough.
  if (!es) return "#version 330 core\n";
  std::string h = "#version 300 es\n";
  if (fragment) {
    // In GLSL ES a fragment stage has no default precision for float or for sampler2DShadow, so
    // without these lines it would not compile. Plain 2-D and cube samplers default to low
    // precision and are raised here. Integer samplers also lack a default; u_LightCells therefore
    // states its own.
    h += "precision highp float;\nprecision highp int;\nprecision mediump sampler2D;\n"
         "precision mediump samplerCube;\nprecision highp sampler2DShadow;\n";
  } else {
    // The vertex bodies use no samplers, so float and int suffice.
    h += "precision highp float;\nprecision highp int;\n";
  }
  return h;
}

}  // namespace

// Builds both stages from the table row on every call; nothing is cached. The program must be a
// real table index, because the lookup has no range check.
ShaderSource ProgramSource(Program program, bool es) {
  const Def& d = kDefs[static_cast<int>(program)];
  ShaderSource s;
  s.program = d.name;
  // Held as a std::string since both stages append it; empty for programs without frame values.
  const std::string block = d.frameBlock ? kFrameBlock : "";
  // The order matters: the version first, then the defines that later text tests, then the blocks,
  // and the body that uses them last.
  s.vertex = Header(es, false) + d.defines + block + (d.instanced ? kInstanceBlock : "") + d.vertex;
  // The lighting functions follow the frame block, whose values they read, and precede the body,
  // which calls them. GLSL needs a name declared before its use.
  s.fragment = Header(es, true) + d.defines + block + (d.lighting ? kLightingCommon : "") + d.fragment;
  return s;
}

// Specialises a lit program for one draw. A negative light count keeps the loop over u_LightN;
// zero or more fixes the count, which must not exceed the eight entries of u_LightIdx. Only the
// fragment stage changes, so the vertex stage is the same as the base program's. It is meant for
// programs that IsLitProgram accepts, as other bodies do not test these switches.
ShaderSource LitVariantSource(Program program, int lights, bool localLit, bool es) {
  ShaderSource s = ProgramSource(program, es);
  std::string define;
  // Zero is a valid count: the shader tests whether the name is defined, not its value, so the
  // loop is compiled with no passes instead of falling back to u_LightN.
  if (lights >= 0) define += "#define FIXED_LIGHT_COUNT " + std::to_string(lights) + "\n";
  // Removes the call to LocalLights but not the function. The light textures it samples may then
  // be inactive in the linked program, with no uniform location.
  if (!localLit) define += "#define NO_LOCAL_LIGHTS\n";
  // After the header: the version line must stay first.
  const size_t at = s.fragment.find('\n', s.fragment.find("#version")) + 1;
  // On desktop the version line is 17 characters plus its newline, so the text goes in at offset
  // 18. That is ahead of the program's own defines and well ahead of the body that tests the
  // switches.
  s.fragment.insert(at, define);
  // Keeps variants apart by name: three lights with lamps gives "lit-metallic/3 lights", and none
  // without lamps gives "lit-metallic/0 lights, no lamps".
  s.program += "/" + std::to_string(lights) + (localLit ? " lights" : " lights, no lamps");
  return s;
}

// True for the programs built on kLitFragment. Water uses the shared lighting text too but is left
// out, because its body has neither the light loop nor the lamp call that the variants switch. A
// new table row with kLitFragment has to be added here to get variants.
bool IsLitProgram(Program program) {
  return program == Program::LitMetallic || program == Program::LitSpecular || program == Program::LitSpecularMasked ||
         program == Program::LitMetallicColorMask || program == Program::LitSpecularColorMask;
}

// Turns a position in KnownShaders into the program that draws it. There are two different
// fallbacks: an index outside the list gives the metallic lit program, while a listed name without
// a match below gives the unlit one.
Program ProgramForShader(int index) {
  const auto& shaders = KnownShaders();
  // Checked before the lookup below, which would otherwise read outside the list.
  if (index < 0 || static_cast<size_t>(index) >= shaders.size()) return Program::LitMetallic;
  const std::string& n = shaders[static_cast<size_t>(index)].name;
  // Names are compared whole, so "Standard" does not catch "Standard (Specular setup)", and the
  // order of these tests does not matter.
  if (n == "Standard") return Program::LitMetallic;
  if (n == "Standard (Specular setup)") return Program::LitSpecular;
  // Both names share the program in which the main texture's alpha says where _MaskColor tints.
  // That alpha therefore does not make the surface transparent.
  if (n == "Zev/MaskedStandart(Specular setup)" || n == "Custom/CustomStandard (Specular setup)") return Program::LitSpecularMasked;
  // The colour mask variants take up to four tints, one per channel of _MaskTex, and apply them
  // when feature bit 8 is set.
  if (n == "ColorMask/Standard") return Program::LitMetallicColorMask;
  if (n == "ColorMask/Standard (Specular setup)") return Program::LitSpecularColorMask;
  if (n == "Custom/Water") return Program::Water;
  return Program::Unlit;  // unlit shaders, and sky, projector or UI shaders put on a mesh
}

}  // namespace eng::render

namespace eng {
// Lists sources for compiling outside a frame: first each program in enum order, then two variants
// for each of the five lit ones. The es flag selects phone or desktop text for the whole list.
std::vector<ShaderSource> AllShaderSources(bool es) {
  std::vector<ShaderSource> out;
  for (int i = 0; i < render::kProgramCount; ++i) out.push_back(render::ProgramSource(static_cast<render::Program>(i), es));
  // The lit programs' per-draw versions at both ends of what draws ask for: no light and no lamp,
  // and every light with lamps, so a change to the variant switches is compiled for phones too.
  for (int i = 0; i < render::kProgramCount; ++i) {
    const auto program = static_cast<render::Program>(i);
    // Variants of the other programs would repeat the same shader with defines that nothing reads.
    if (!render::IsLitProgram(program)) continue;
    // Covers the smallest shader: the light loop has no passes and the lamp call is removed.
    out.push_back(render::LitVariantSource(program, 0, false, es));
    // Covers the largest one. kMaxLightsPerObject must fit the eight entries of u_LightIdx, since
    // the unrolled loop indexes up to one less than this count.
    out.push_back(render::LitVariantSource(program, kMaxLightsPerObject, true, es));
  }
  return out;
}
}  // namespace eng
