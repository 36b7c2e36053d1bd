// What the decal painter hands a back-end that paints decals on the GPU: the spot's projection,
// the depth map of what it sees, and per paint layer the triangles that may take paint.
#pragma once

#include <vector>

#include "engine/math.h"
#include "engine/render_math.h"

namespace eng {

class RenderTexture;
class Texture;

/// One corner of a triangle: where it is in the world (metres) and in the layer's texture space.
struct DecalPassVertex {
  float x, y, z;
  float u, v;
};

/// What every layer of one stamp or erase is painted with.
struct DecalPassStroke {
  /// World to the spot's clip space: x and y from −1 to 1 across the picture (roll and mirror
  /// included), z from −1 to 1 over kPaintNear..kPaintFar, w 1 (an orthographic projection).
  Matrix4 spotViewProjection;
  /// How far behind the nearest surface the spot sees paint still reaches, in depth units
  /// (0..1 over near..far).
  float depthBias = 0;
  const Texture* decal = nullptr;  // never null
  Color color = Color::White();    // multiplies the picture
  float strength = 1;              // the option alpha 0..1
  bool erase = false;              // restore the unpainted picture instead of painting
};

/// A back-end's decal painting. Calls come as Begin, Paint per layer, End, all inside one stamp
/// or erase, on the thread that owns the back-end's context.
class DecalPass {
public:
  virtual ~DecalPass() = default;
  /// Takes the spot's depth map: kPaintDepthMapSize × kPaintDepthMapSize cells, rows bottom first,
  /// each the nearest depth the spot sees there in depth units (0..1 over near..far), above 1 where
  /// it sees nothing. The painter rasterises it on the CPU, where the few triangles in a spot's box
  /// cost less than a GPU pass of their own would. False when the back-end cannot paint now:
  /// nothing was painted, End need not be called, and the painter paints on the CPU instead.
  virtual bool Begin(const DecalPassStroke& stroke, const std::vector<float>& spotDepth) = 0;
  /// Paints `triangles` (three corners each, in the order the mesh lists them) into the GPU
  /// picture of `layer`: each texel they cover that the spot sees, inside the picture's square and
  /// depth range, takes the stroke from the first triangle that reaches it. `unpainted` (the
  /// layer's size) is what an erase restores. The layer's CPU pixels are then marked stale.
  virtual void Paint(RenderTexture& layer, const Texture& unpainted, const std::vector<DecalPassVertex>& triangles) = 0;
  /// Leaves the context as the back-end expects it.
  virtual void End() = 0;
};

}  // namespace eng
