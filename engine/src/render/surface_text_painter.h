// Paints a SurfaceText's picture with the UI's font faces; used by the back-ends that draw pixels.
#pragma once

#include "engine/surface_text.h"
#include "font.h"

namespace eng::render {

struct SurfaceTextPainter {
  /// Lays out and draws the text into the component's picture, sized from its rectangle and
  /// resolution, and records it as painted from the fields as they are now.
  static void Paint(SurfaceText& text, const Font& regular, const Font& bold);
};

}  // namespace eng::render
