// Builds a screen's element tree from screens/<name>.json and checks everything on the
// way: unknown keys, component types, fields and handlers, references that resolve to
// nothing or to the wrong kind of element, and assets that are missing. An error names
// the file, the element path and the problem.
//
// Element keys: name (required), active, rect {anchor, pos, size}, one drawable
// (image | colour | text {value, size, align, valign, lineSpacing} | slider {value, min,
// max, interactive, fill, back, fillImage}), color (material colour), components
// [{type, fields...}], onPress, onChange, children. References are element paths from
// the screen root ("Shop/Botoru1").
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ame {

class ComponentRegistry;
class Element;
class Engine;
class HandlerRegistry;

class ScreenLoader {
 public:
  ScreenLoader(const ComponentRegistry& components, const HandlerRegistry& handlers, std::string screens_dir,
               std::string assets_dir);

  // The tree of screen `name`, not yet part of the scene (no hooks have run);
  // nullptr with a message naming file, element and problem on any fault.
  std::unique_ptr<Element> Build(Engine& engine, const std::string& name, std::string* error) const;
  // The same from JSON text, `file` naming it in messages (used by tests).
  std::unique_ptr<Element> BuildFromText(Engine& engine, const std::string& name, const std::string& json_text,
                                         const std::string& file, std::string* error) const;
  // Screen names that have a file in the screens folder.
  std::vector<std::string> ScreenNames() const;
  // Builds every screen once; the messages of those that fail.
  std::vector<std::string> ValidateAll(Engine& engine) const;

  const std::string& screens_dir() const { return screens_dir_; }
  const std::string& assets_dir() const { return assets_dir_; }

 private:
  const ComponentRegistry& components_;
  const HandlerRegistry& handlers_;
  std::string screens_dir_;
  std::string assets_dir_;
  // Screen files are read and parsed once; a reload builds from the parsed document.
  struct ParsedScreen;
  mutable std::map<std::string, std::shared_ptr<const ParsedScreen>> parsed_;
  std::unique_ptr<Element> BuildFromDocument(Engine& engine, const std::string& name, const void* document,
                                             const std::string& file, std::string* error) const;
};

}  // namespace ame
