// The paint screen's tool row.
#include "paint/PaintToolbar.h"

#include <filesystem>

#include "engine/reflect_codec.h"
#include "paint/BrushPaint.h"

// Forwards the tool row's input to the referenced brush engine and turns file results into one
// status line. The switches write straight into the painter's fields and keep no copy here, while
// export and import each return a result that Say displays. Without a painter every operation does
// nothing.
void PaintToolbar::Describe(eng::TypeBuilder<PaintToolbar>& t) {
  t.Field("painter", &PaintToolbar::painter).Field("status", &PaintToolbar::status).Field("importName", &PaintToolbar::importName);
  t.Method("SetRandomRotation", &PaintToolbar::SetRandomRotation).Method("SetRotation", &PaintToolbar::SetRotation);
  t.Method("SetMirror", &PaintToolbar::SetMirror).Method("Export", &PaintToolbar::Export).Method("Import", &PaintToolbar::Import);
}

void PaintToolbar::SetRandomRotation(bool on) {
  if (BrushPaint* p = painter.get()) p->RandomRotation = on;
}

void PaintToolbar::SetRotation(float turns) {
  if (BrushPaint* p = painter.get()) p->RotationFactor = turns;
}

void PaintToolbar::SetMirror(bool on) {
  if (BrushPaint* p = painter.get()) p->Mirror = on;
}

void PaintToolbar::Say(const std::string& line) {
  if (eng::ui::Text* t = status.get()) t->text = line;
}

void PaintToolbar::Export() {
  BrushPaint* p = painter.get();
  if (!p) return;
  const PaintFileResult r = p->ExportPainting();
  const std::filesystem::path file(r.path);
  // Shows just the file and its folder: a path ending in Art/car.png reads "Saved car.png in Art".
  Say(r.ok ? "Saved " + file.filename().string() + " in " + file.parent_path().filename().string() : r.error);
}

void PaintToolbar::Import() {
  BrushPaint* p = painter.get();
  if (!p) return;
  // A missing input field counts as an empty name, so it also ends in the prompt below.
  const std::string name = importName.get() ? importName->text : std::string();
  if (name.empty()) {
    Say("Type the name of a PNG picture in Pictures/ZevDrive");
    return;
  }
  const PaintFileResult r = p->ImportBrush(name);
  Say(r.ok ? "Brush added: " + std::filesystem::path(r.path).filename().string() : r.error);
}
