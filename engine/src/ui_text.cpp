// Text in the UI: the estimated text measure and the input field's editing.
#include <algorithm>
#include <string_view>

#include "engine/input.h"
#include "engine/reflect_codec.h"
#include "engine/ui.h"

namespace eng::ui {
namespace {

// UTF-8 marks every byte after the first of a multi-byte character with the top bits 10, so
// masking with 0xC0 tells whether an offset falls inside a character.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Steps over one byte and then over its continuation bytes: in "é" (two bytes) offset 0 leads to
// 2. An offset at or past the end gives s.size().
size_t NextBoundary(const std::string& s, size_t at) {
  if (at >= s.size()) return s.size();
  ++at;
  while (at < s.size() && IsContinuation(static_cast<unsigned char>(s[at]))) ++at;
  return at;
}

// Mirror of NextBoundary: steps back one byte, then on to the character's first byte, so 2 in "é"
// leads to 0. Offset 0 stays 0.
size_t PrevBoundary(const std::string& s, size_t at) {
  if (at == 0) return 0;
  --at;
  while (at > 0 && IsContinuation(static_cast<unsigned char>(s[at]))) --at;
  return at;
}

// Counts the bytes that start a character, so "aé" is 2 although it holds 3 bytes.
size_t CodePoints(std::string_view s) {
  return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return !IsContinuation(static_cast<unsigned char>(c)); }));
}

/// The start of every code point of `s`, and s.size() last.
std::vector<size_t> Boundaries(const std::string& s) {
  // "aé" gives {0, 1, 3}; with the end included, code point i spans out[i] to out[i + 1]. An empty
  // string gives {0}.
  std::vector<size_t> out;
  for (size_t i = 0; i < s.size(); i = NextBoundary(s, i)) out.push_back(i);
  out.push_back(s.size());
  return out;
}

/// `s` cut to at most `limit` code points (0: no limit).
std::string CutTo(std::string s, int limit) {
  if (limit <= 0) return s;
  size_t at = 0;
  // Walks whole code points, so the cut cannot split a multi-byte character.
  for (int n = 0; n < limit && at < s.size(); ++n) at = NextBoundary(s, at);
  s.resize(at);
  return s;
}

}  // namespace

// Every code point counts as equally wide. For "ab cd" at size 10, not bold, a glyph is 5.5; with
// wrapWidth 20 the second word would reach 11 + 5.5 + 11 = 27.5, so it wraps and the result is
// {11, 20}. A wrapWidth of 0 or less breaks lines at '\n' only.
Vec2 AverageGlyphMeasure::Measure(const std::string& text, float size, float wrapWidth, bool bold) const {
  if (text.empty() || size <= 0) return {0, 0};
  const float glyph = 0.55f * size * (bold ? 1.05f : 1.0f);
  float widest = 0;
  int lines = 0;
  size_t start = 0;
  // The <= lets a text ending in '\n' count its last, empty line: "a\n" measures two lines.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view paragraph(text.data() + start, end - start);
    if (wrapWidth <= 0) {
      widest = std::max(widest, static_cast<float>(CodePoints(paragraph)) * glyph);
      ++lines;
    } else {
      // Greedy wrapping at spaces; a word longer than the width stands on a line of its own.
      float line = 0;
      bool any = false;
      size_t w = 0;
      ++lines;
      while (w <= paragraph.size()) {
        size_t wEnd = paragraph.find(' ', w);
        if (wEnd == std::string_view::npos) wEnd = paragraph.size();
        const float word = static_cast<float>(CodePoints(paragraph.substr(w, wEnd - w))) * glyph;
        // The extra glyph is the space before the word. The first word of a paragraph gets none
        // and is not tested against the width, so an overlong one does not leave an empty line
        // above it.
        const float withSpace = any ? line + glyph + word : word;
        if (any && withSpace > wrapWidth) {
          widest = std::max(widest, line);
          ++lines;
          line = word;
        } else {
          line = withSpace;
        }
        any = true;
        w = wEnd + 1;
      }
      widest = std::max(widest, line);
    }
    start = end + 1;
  }
  return {widest, static_cast<float>(lines) * size};
}

// ---- input field ------------------------------------------------------------------------------

void InputField::Describe(TypeBuilder<InputField>& t) {
  t.Field("text", &InputField::text).Field("characterLimit", &InputField::characterLimit).Field("fontSize", &InputField::fontSize);
  t.Field("textColor", &InputField::textColor).Field("placeholder", &InputField::placeholder);
  t.Field("placeholderColor", &InputField::placeholderColor).Field("caretColor", &InputField::caretColor);
  t.Field("onValueChanged", &InputField::onValueChanged).Field("onEndEdit", &InputField::onEndEdit);
  t.Method("Focus", &InputField::Focus).Method("EndEdit", &InputField::EndEdit).Method("SetText", &InputField::SetText);
  t.Method("IsFocused", &InputField::IsFocused);
}

// Leaves hasFocus_ to the pass; a field that is not interactable does not ask for the focus.
void InputField::Focus() {
  if (IsInteractable()) PassOf(World()).SetFocus(this);
}

void InputField::EndEdit() {
  if (hasFocus_) PassOf(World()).SetFocus(nullptr);
}

bool InputField::IsFocused() const { return hasFocus_; }

void InputField::SetText(std::string value) {
  value = CutTo(std::move(value), characterLimit);
  // Compared after the cut: with limit 3 and text "abc", setting "abcd" raises no event, though
  // the caret still moves to the end.
  const bool changed = value != text;
  text = std::move(value);
  caret_ = text.size();
  if (changed) Changed();
}

// caret_ is a byte offset, while callers get a count of code points. The min covers a text that
// was replaced by a shorter one before Edit could pull the caret back.
size_t InputField::CaretPosition() const { return CodePoints(std::string_view(text).substr(0, std::min(caret_, text.size()))); }

bool InputField::Submit() {
  Focus();
  // Reports the focus state after the attempt, so a field that could not take the focus returns
  // false.
  return hasFocus_;
}

void InputField::HandlePointer(PointerEventKind kind, PointerEventData&) {
  if (kind == PointerEventKind::Click) Focus();
}

void InputField::OnDisable() {
  if (hasFocus_) PassOf(World()).ReleaseFocus(*this);
}

void InputField::Changed() { onValueChanged.Invoke(Json(text)); }

// Applies one frame of input in a fixed order: deletions, caret moves, typed text, then events.
// The steps rely on caret_ being at a code point boundary within the text, which the first lines
// restore.
void InputField::Edit(const Input& input) {
  // The text may have been set directly since the last frame.
  if (caret_ > text.size()) caret_ = text.size();
  while (caret_ > 0 && caret_ < text.size() && IsContinuation(static_cast<unsigned char>(text[caret_]))) --caret_;
  const size_t caretBefore = caret_;
  bool changed = false;

  if (input.GetKeyDown(Key::Backspace) && caret_ > 0) {
    const size_t from = PrevBoundary(text, caret_);
    text.erase(from, caret_ - from);
    caret_ = from;
    changed = true;
  }
  if (input.GetKeyDown(Key::Delete) && caret_ < text.size()) {
    text.erase(caret_, NextBoundary(text, caret_) - caret_);
    changed = true;
  }
  if (input.GetKeyDown(Key::Left)) caret_ = PrevBoundary(text, caret_);
  // Both boundary functions stop at the ends of the text, so the arrow keys need no range check.
  if (input.GetKeyDown(Key::Right)) caret_ = NextBoundary(text, caret_);
  if (input.GetKeyDown(Key::Home)) caret_ = 0;
  if (input.GetKeyDown(Key::End)) caret_ = text.size();

  const std::string& typed = input.TypedText();
  if (!typed.empty()) {
    // Counted once and then kept up in the loop, which saves recounting the text for each typed
    // character.
    size_t count = CodePoints(text);
    const std::vector<size_t> at = Boundaries(typed);
    for (size_t i = 0; i + 1 < at.size(); ++i) {
      const unsigned char first = static_cast<unsigned char>(typed[at[i]]);
      if (first < 0x20 || first == 0x7F) continue;  // control characters come as keys
      // With limit 5, four characters present and "xy" typed, x goes in and y is dropped.
      if (characterLimit > 0 && count >= static_cast<size_t>(characterLimit)) break;
      text.insert(caret_, typed, at[i], at[i + 1] - at[i]);
      caret_ += at[i + 1] - at[i];
      ++count;
      changed = true;
    }
  }
  if (changed || caret_ != caretBefore) focusedAt_ = World().Time().unscaledTime;  // the caret shows while typing
  // One event per frame however many edits were made, and before EndEdit, so listeners hear of the
  // new text before Enter or Escape ends the editing.
  if (changed) Changed();
  if (input.GetKeyDown(Key::Enter) || input.GetKeyDown(Key::Escape)) EndEdit();
}

}  // namespace eng::ui
