// Small builders for the elements our ad services draw (they are made in code, not
// loaded from screen files).
#pragma once

#include <memory>
#include <string>

#include "platform/engine/element.h"

namespace ame::ad_elements {

// The base of the other builders: a named rectangle with no drawable, which also serves as a plain
// container, as it does for the clip's rain and ripples. The caller owns the result until it moves
// it into a parent with AddChild.
inline std::unique_ptr<Element> MakeBox(Engine& engine, const std::string& name, Anchor anchor, Vec2 pos,
                                        Vec2 size) {
  auto e = std::make_unique<Element>(engine, name);
  e->rect = {anchor, pos, size};
  return e;
}

inline std::unique_ptr<Element> MakeColour(Engine& engine, const std::string& name, Anchor anchor, Vec2 pos,
                                           Vec2 size, Color c) {
  auto e = MakeBox(engine, name, anchor, pos, size);
  auto d = std::make_unique<ColourDrawable>();
  d->color = c;
  // The element takes over the drawable here and d is null afterwards, so its fields have to be
  // set first.
  e->SetDrawable(std::move(d));
  return e;
}

inline std::unique_ptr<Element> MakeImage(Engine& engine, const std::string& name, Anchor anchor, Vec2 pos,
                                          Vec2 size, const std::string& image) {
  auto e = MakeBox(engine, name, anchor, pos, size);
  auto d = std::make_unique<ImageDrawable>();
  d->image = image;
  e->SetDrawable(std::move(d));
  return e;
}

// The box and the font size are set independently and nothing here fits one to the other, so the
// caller picks a box that holds its text.
inline std::unique_ptr<Element> MakeText(Engine& engine, const std::string& name, Anchor anchor, Vec2 pos,
                                         Vec2 size, const std::string& text, float font, Color c,
                                         HAlign align = HAlign::Center) {
  auto e = MakeBox(engine, name, anchor, pos, size);
  auto label = std::make_unique<TextLabel>();
  label->SetText(text);
  label->font_size = font;
  label->align = align;
  label->color = c;
  e->SetDrawable(std::move(label));
  return e;
}

}  // namespace ame::ad_elements
