// The paint screen's tool row: the brush engine's switches that are plain values (random rotation,
// roll, mirror) as operations a toggle or slider can call, and export / import with a line for the player.
#pragma once

#include <string>

#include "engine/scene_object.h"
#include "engine/ui.h"

class BrushPaint;

/// On the paint canvas, next to the PaintController.
class PaintToolbar : public eng::Component {
  ENG_TYPE(PaintToolbar, eng::Component)
public:
  eng::Ref<BrushPaint> painter;
  eng::Ref<eng::ui::Text> status;            // says what export or import did; optional
  eng::Ref<eng::ui::InputField> importName;  // a PNG where Export writes (or a full path)

  void SetRandomRotation(bool on);
  /// The brush's roll, in whole turns (0..1 from the slider).
  void SetRotation(float turns);
  void SetMirror(bool on);
  /// Writes the painted body to the pictures folder and says where.
  void Export();
  /// Reads importName's picture as a new brush and says how it went; a bare name is looked for
  /// where Export writes, so an exported painting comes back as a brush by its name.
  void Import();

  static void Describe(eng::TypeBuilder<PaintToolbar>& t);

private:
  void Say(const std::string& line);
};
