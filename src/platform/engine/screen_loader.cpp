// Screen files (JSON) into element trees. In this file, top to bottom:
//   Nesting, ReadFloat/ReadColor/ReadVec2  checks on the raw text and on single values
//   AssignVisitor     first pass over a component's fields: values, assets, references noted
//   ResolveVisitor    second pass: references resolved against the finished tree
//   TreeBuilder       elements, their rects, texts, sliders, components, "blocksTaps"
//   ScreenLoader      reading and caching files, BuildFromText/Document, ValidateAll
// Every fault is thrown as a LoadFault inside and comes out of Build as one message
// naming the file, the element's path and the problem.
#include "platform/engine/screen_loader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/engine/element.h"
#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/engine/registry.h"

namespace ame {

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Thrown inside the loader only; Build turns it into a message.
struct LoadFault {
  // Path of the element at fault. It ends in "/?" when the element's own name could not be read or
  // its keys were already wrong, so the parent still shows where to look.
  std::string element;
  std::string problem;
};

// Being noreturn, it lets callers use a value straight after their check: BuildComponent
// dereferences type_it without an else branch because a missing "type" has already left through
// here.
[[noreturn]] void Fail(const std::string& element, const std::string& problem) { throw LoadFault{element, problem}; }

// Lists and objects inside one another, at most: the shipped screens need about a dozen,
// and building a tree walks it recursively, so a file nested thousands deep would
// overflow the stack.
constexpr int kMaxNesting = 64;

// How deeply the lists and objects of JSON text nest (strings skipped).
int Nesting(const std::string& text) {
  // Works on raw text before any parsing, so the limit holds before a tree exists to recurse over.
  // For {"a":[1,{"b":2}]} the depth goes 1, 2, 3 and the result is 3.
  int depth = 0, deepest = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      // A backslash takes the next character with it, so an escaped quote does not end the string.
      // Without this, brackets inside a text such as "say \"[\" now" would be counted as nesting.
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}

// A number that a float holds: 1e300 would become infinity and place or size an
// element nowhere.
bool ReadFloat(const json& j, float* out) {
  if (!j.is_number()) return false;
  const double d = j.get<double>();
  // The range is compared as a double, before the cast, because converting a double beyond the
  // range of a float is undefined. 1e39 is turned away here, as the largest float is about 3.4e38.
  // On failure *out keeps its old value.
  if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) return false;
  *out = static_cast<float>(d);
  return true;
}

// Takes three or four numbers; [1, 0.5, 0] gets an alpha of 1. The parts are collected in a local
// colour, so a bad one leaves *out as it was, not half overwritten.
bool ReadColor(const json& j, Color* out) {
  if (!j.is_array() || (j.size() != 3 && j.size() != 4)) return false;
  Color c;
  if (!ReadFloat(j[0], &c.r) || !ReadFloat(j[1], &c.g) || !ReadFloat(j[2], &c.b)) return false;
  c.a = 1.0f;
  if (j.size() == 4 && !ReadFloat(j[3], &c.a)) return false;
  *out = c;
  return true;
}

// Needs exactly two numbers and, like ReadColor, writes *out only once both are read.
bool ReadVec2(const json& j, Vec2* out) {
  if (!j.is_array() || j.size() != 2) return false;
  Vec2 v;
  if (!ReadFloat(j[0], &v.x) || !ReadFloat(j[1], &v.y)) return false;
  *out = v;
  return true;
}

// Stops at the first key that is not allowed. A misspelt key would otherwise be ignored and the
// default kept without a word, so a new key must be added to the caller's list as well as to the
// code that reads it.
void CheckKeys(const json& obj, const std::set<std::string>& allowed, const std::string& path,
               const std::string& what) {
  for (auto it = obj.begin(); it != obj.end(); ++it)
    if (!allowed.count(it.key())) Fail(path, "unknown " + what + " key \"" + it.key() + "\"");
}

// First pass over a component's fields: plain values from the file, reference paths kept
// for the second pass.
class AssignVisitor : public FieldVisitor {
 public:
  AssignVisitor(const json& fields, std::string path, std::string type, const std::string& assets_dir)
      : fields_(fields), path_(std::move(path)), type_(std::move(type)), assets_dir_(assets_dir) {}

  // As in the other value methods here, an absent key leaves the member alone, so the component's
  // own initial value is its default.
  void Int(const std::string& name, int& value) override {
    if (const json* v = Take(name)) {
      if (!v->is_number_integer()) Bad(name, "an integer");
      const auto n = v->get<int64_t>();
      if (n < INT32_MIN || n > INT32_MAX) Bad(name, "a 32-bit integer");
      value = static_cast<int>(n);
    }
  }
  void Float(const std::string& name, float& value) override {
    if (const json* v = Take(name)) {
      if (!ReadFloat(*v, &value)) Bad(name, "a number within the range of a float");
    }
  }
  void Bool(const std::string& name, bool& value) override {
    if (const json* v = Take(name)) {
      if (!v->is_boolean()) Bad(name, "true or false");
      value = v->get<bool>();
    }
  }
  void Text(const std::string& name, std::string& value) override {
    if (const json* v = Take(name)) {
      if (!v->is_string()) Bad(name, "a text");
      value = v->get<std::string>();
    }
  }
  void Asset(const std::string& name, std::string& path, AssetKind) override {
    if (const json* v = Take(name)) {
      if (!v->is_string()) Bad(name, "an asset path");
      path = v->get<std::string>();
    }
    // Runs even when the file does not set the field, so a default path built into the component
    // is checked too. An empty path means no asset and is not looked up.
    if (!path.empty()) CheckAsset(path_, assets_dir_, path, type_ + "." + name);
  }
  // The four reference kinds only have their key checked here: the element they point at may come
  // later in the file and not exist yet. The pointers themselves are filled in by ResolveVisitor.
  void Ref(const std::string& name, Element*&, bool required) override { TakeRef(name, required); }
  void Label(const std::string& name, TextLabel*&, bool required) override { TakeRef(name, required); }
  void Slider(const std::string& name, SliderDrawable*&, bool required) override { TakeRef(name, required); }
  void ComponentRef(const std::string& name, Component*&, std::string_view, const std::function<bool(Component*)>&,
                    bool required) override {
    TakeRef(name, required);
  }

  // Names of the fields that the component declared during VisitFields, whether or not the file
  // sets them. BuildComponent compares the file's keys with this set.
  const std::set<std::string>& seen() const { return seen_; }

  // Static because TreeBuilder uses it as well, for "image" and "fillImage", where there is no
  // component to visit.
  static void CheckAsset(const std::string& element, const std::string& assets_dir, const std::string& asset,
                         const std::string& what) {
    // Two dots are refused anywhere in the path, not just as a folder of their own, so a file
    // named "a..b.png" cannot be used as an asset either.
    const fs::path rel(asset);
    if (rel.is_absolute() || asset.find("..") != std::string::npos)
      Fail(element, what + ": asset path \"" + asset + "\" must stay inside the assets folder");
    // With an error code, a failed lookup returns false and is reported as a missing asset. The
    // throwing form would raise a filesystem error, which BuildFromDocument does not catch.
    std::error_code ec;
    if (!fs::is_regular_file(fs::path(assets_dir) / rel, ec))
      Fail(element, what + ": missing asset \"" + asset + "\"");
  }

 private:
  const json* Take(const std::string& name) {
    // Noted before the lookup, so a declared field counts as known even when the file leaves it
    // out. Every visitor method must fetch its value through here, or its key would be reported as
    // unknown.
    seen_.insert(name);
    auto it = fields_.find(name);
    return it == fields_.end() ? nullptr : &*it;
  }
  void TakeRef(const std::string& name, bool required) {
    const json* v = Take(name);
    if (v == nullptr) {
      if (required) Fail(path_, type_ + "." + name + ": required reference is not set");
      return;
    }
    // A null passes as an explicit "no element", and counts as set for a required reference.
    // Refusing every other type here lets ResolveVisitor read the value as a string without
    // checking it again.
    if (!v->is_string() && !v->is_null()) Bad(name, "an element path");
  }
  [[noreturn]] void Bad(const std::string& name, const std::string& wanted) {
    Fail(path_, type_ + "." + name + ": must be " + wanted);
  }

  const json& fields_;
  std::string path_;
  std::string type_;
  const std::string& assets_dir_;
  std::set<std::string> seen_;
};

// Second pass: references resolved against the finished tree.
class ResolveVisitor : public FieldVisitor {
 public:
  ResolveVisitor(const json& fields, Element& root, std::string path, std::string type)
      : fields_(fields), root_(root), path_(std::move(path)), type_(std::move(type)) {}

  // Plain values were stored by the first pass; the second must leave them alone.
  void Int(const std::string&, int&) override {}
  void Float(const std::string&, float&) override {}
  void Bool(const std::string&, bool&) override {}
  void Text(const std::string&, std::string&) override {}
  void Asset(const std::string&, std::string&, AssetKind) override {}
  // Assigns in every case, so an absent or null reference sets the pointer to null. The three
  // methods below instead return early and keep what the component had.
  void Ref(const std::string& name, Element*& element, bool) override { element = Resolve(name); }
  void Label(const std::string& name, TextLabel*& label, bool) override {
    Element* e = Resolve(name);
    if (e == nullptr) return;
    label = e->label();
    if (label == nullptr) Fail(path_, type_ + "." + name + ": \"" + e->Path() + "\" is not a text label");
  }
  void Slider(const std::string& name, SliderDrawable*& slider, bool) override {
    Element* e = Resolve(name);
    if (e == nullptr) return;
    slider = e->slider();
    if (slider == nullptr) Fail(path_, type_ + "." + name + ": \"" + e->Path() + "\" is not a slider");
  }
  // The match function decides which component fits; type_name serves only for the message. The
  // reference names an element, and the component may sit on it or anywhere below it.
  void ComponentRef(const std::string& name, Component*& component, std::string_view type_name,
                    const std::function<bool(Component*)>& matches, bool) override {
    Element* e = Resolve(name);
    if (e == nullptr) return;
    component = Search(*e, matches);
    if (component == nullptr)
      Fail(path_, type_ + "." + name + ": \"" + e->Path() + "\" has no " + std::string(type_name));
  }

 private:
  // Depth first: an element's own components come before those of its children, and a child's
  // whole subtree before the next sibling. With several matches the first in this order wins, so
  // the order of elements in the file can decide which one a reference gets.
  static Component* Search(Element& e, const std::function<bool(Component*)>& matches) {
    for (auto& c : e.components())
      if (matches(c.get())) return c.get();
    for (auto& child : e.children())
      if (Component* c = Search(*child, matches)) return c;
    return nullptr;
  }
  // Null means the reference is absent or null; a path that leads nowhere is a fault. Paths start
  // at the screen's root, not at the element that holds the component.
  Element* Resolve(const std::string& name) {
    auto it = fields_.find(name);
    if (it == fields_.end() || it->is_null()) return nullptr;
    const std::string target = it->get<std::string>();
    Element* e = root_.FindChildPath(target);
    if (e == nullptr) Fail(path_, type_ + "." + name + ": reference \"" + target + "\" resolves to nothing");
    return e;
  }

  const json& fields_;
  Element& root_;
  std::string path_;
  std::string type_;
};

// A component whose references wait for the finished tree. Both pointers are borrowed: the
// component belongs to its element and the fields lie inside the parsed document, so tree and
// document must outlive ResolveAll.
struct PendingRefs {
  Component* component;
  const json* fields;
  std::string path;
};

// Serves one build of one screen. BuildChildren must have finished for the whole tree before
// ResolveAll runs, since a component may refer to an element further down the file.
class TreeBuilder {
 public:
  TreeBuilder(Engine& engine, const ComponentRegistry& components, const HandlerRegistry& handlers,
              const std::string& assets_dir)
      : engine_(engine), components_(components), handlers_(handlers), assets_dir_(assets_dir) {}

  // Calls BuildElement, which calls this again for the next level. Each level of elements adds a
  // list and an object to the nesting: level n sits 2n + 1 deep, so a limit of 64 allows 31 levels
  // and bounds the recursion.
  void BuildChildren(Element& parent, const json& list, const std::string& parent_path) {
    if (!list.is_array()) Fail(parent_path, "\"children\" must be a list of elements");
    std::set<std::string> names;
    for (const json& item : list) {
      Element* child = BuildElement(parent, item, parent_path);
      // Names need to be unique among siblings only; the same name under another parent gives a
      // different path. The comparison follows the build, so a fault inside the second twin is
      // reported before the clash of names.
      if (!names.insert(child->name()).second)
        Fail(child->Path(), "two siblings are named \"" + child->name() + "\"; paths would be ambiguous");
    }
  }

  // Visits the components in the order they were built. VisitFields runs a second time on each, so
  // a component has to offer the same reference fields under the same names in both passes.
  void ResolveAll(Element& root) {
    for (PendingRefs& p : pending_) {
      ResolveVisitor resolver(*p.fields, root, p.path, std::string(p.component->TypeName()));
      p.component->VisitFields(resolver);
    }
  }

 private:
  Element* BuildElement(Element& parent, const json& j, const std::string& parent_path) {
    if (!j.is_object()) Fail(parent_path, "an element must be an object");
    // "note" is accepted but never read, which leaves room for remarks in a format without
    // comments. The element's name is not known yet, hence "/?" in the path.
    CheckKeys(j, {"name", "active", "rect", "image", "colour", "text", "slider", "color", "components", "onPress",
                  "onChange", "blocksTaps", "children", "note"},
              parent_path + "/?", "element");
    auto name_it = j.find("name");
    if (name_it == j.end() || !name_it->is_string() || name_it->get<std::string>().empty())
      Fail(parent_path + "/?", "element without a name");
    const std::string name = name_it->get<std::string>();
    // The slash separates the names in a reference path, so an element with one in its name could
    // not be addressed.
    if (name.find('/') != std::string::npos) Fail(parent_path + "/" + name, "a name must not contain '/'");
    // Attached to its parent first, so that Path() can give the full path for the messages below.
    // The parent owns the element from here on; after a later fault it goes away with the rest of
    // the tree.
    Element* e = parent.AddChild(std::make_unique<Element>(engine_, name));
    const std::string path = e->Path();

    if (auto it = j.find("active"); it != j.end()) {
      if (!it->is_boolean()) Fail(path, "\"active\" must be true or false");
      e->SetActive(it->get<bool>());
    }
    // Replaces the Center default of RectTransform: an element without "rect", or with a "rect"
    // that has no "anchor", stretches over its parent.
    e->rect.anchor = Anchor::Fill;
    if (auto it = j.find("rect"); it != j.end()) ReadRect(*e, *it, path);

    int drawables = 0;
    // Counted up front because the chain below takes the first key it finds; with both "image" and
    // "text" the text would be dropped silently.
    for (const char* key : {"image", "colour", "text", "slider"}) drawables += j.contains(key) ? 1 : 0;
    if (drawables > 1) Fail(path, "an element draws at most one of image, colour, text, slider");
    if (auto it = j.find("image"); it != j.end()) {
      if (!it->is_string()) Fail(path, "\"image\" must be an asset path");
      auto img = std::make_unique<ImageDrawable>();
      img->image = it->get<std::string>();
      AssignVisitor::CheckAsset(path, assets_dir_, img->image, "image");
      e->SetDrawable(std::move(img));
    } else if (auto it2 = j.find("colour"); it2 != j.end()) {
      auto colour = std::make_unique<ColourDrawable>();
      if (!ReadColor(*it2, &colour->color)) Fail(path, "\"colour\" must be [r, g, b] or [r, g, b, a]");
      e->SetDrawable(std::move(colour));
    } else if (auto it3 = j.find("text"); it3 != j.end()) {
      e->SetDrawable(ReadText(*it3, path));
    } else if (auto it4 = j.find("slider"); it4 != j.end()) {
      e->SetDrawable(ReadSlider(*it4, path));
    }
    // Has to follow the drawable's creation, as the colour is stored in the drawable and not in
    // the element.
    if (auto it = j.find("color"); it != j.end()) {
      if (e->drawable() == nullptr) Fail(path, "\"color\" needs a drawable");
      if (!ReadColor(*it, &e->drawable()->color)) Fail(path, "\"color\" must be [r, g, b] or [r, g, b, a]");
    }

    // Built before the handlers are read: the handler check below looks for the required component
    // on this element and would not find it otherwise.
    if (auto it = j.find("components"); it != j.end()) {
      if (!it->is_array()) Fail(path, "\"components\" must be a list");
      for (const json& cj : *it) BuildComponent(*e, cj, path);
    }
    // "onPress" takes one name or a list, "onChange" a single name. An empty list fails too, so a
    // key that is present names at least one handler.
    for (const char* key : {"onPress", "onChange"}) {
      auto it = j.find(key);
      if (it == j.end()) continue;
      const bool press = std::string(key) == "onPress";
      std::vector<std::string> names;
      if (it->is_string()) {
        names.push_back(it->get<std::string>());
      } else if (press && it->is_array() && !it->empty()) {
        for (const json& n : *it) {
          if (!n.is_string()) Fail(path, "\"onPress\" must be a handler name or a list of them");
          names.push_back(n.get<std::string>());
        }
      } else {
        Fail(path, std::string("\"") + key + "\" must be a handler name" + (press ? " or a list of them" : ""));
      }
      for (const std::string& handler : names) {
        // Looked up only to check the wiring; the element keeps the names, not the functions. A
        // handler with an empty required_component fits any element.
        const HandlerRegistry::Handler* h = handlers_.Find(handler);
        if (h == nullptr) Fail(path, "unknown handler \"" + handler + "\"");
        if (!h->required_component.empty() && e->GetComponentByType(h->required_component) == nullptr)
          Fail(path, "handler \"" + handler + "\" needs a " + h->required_component + " component on this element");
      }
      // For "onChange" the list holds exactly one name, since the branch that reads lists is open
      // to "onPress" alone; front() is therefore valid.
      if (press) e->on_press = names;
      else e->on_change = names.front();
    }
    if (!e->on_change.empty() && e->slider() == nullptr) Fail(path, "\"onChange\" is only for sliders");
    // Comes after drawable and handlers, because both checks below ask the element about what has
    // been set on it so far.
    if (auto it = j.find("blocksTaps"); it != j.end()) {
      if (!it->is_boolean()) Fail(path, "\"blocksTaps\" must be true or false");
      e->blocks_taps = it->get<bool>();
      if (e->blocks_taps && e->IsControl()) Fail(path, "\"blocksTaps\" is for panels; a control takes its taps itself");
      if (e->blocks_taps && e->drawable() == nullptr)
        Fail(path, "\"blocksTaps\" needs a picture or colour that shows the panel's box");
    }
    // Children come last, so a fault in an element's own keys is reported before any fault beneath
    // it.
    if (auto it = j.find("children"); it != j.end()) BuildChildren(*e, *it, path);
    return e;
  }

  // Changes only what the file gives. {"size": [40, 20]} alone keeps the Fill anchor, so 40 and 20
  // are then an inset and not a width and height; a fixed size needs an anchor as well.
  void ReadRect(Element& e, const json& r, const std::string& path) {
    if (!r.is_object()) Fail(path, "\"rect\" must be an object");
    CheckKeys(r, {"anchor", "pos", "size"}, path, "rect");
    if (auto it = r.find("anchor"); it != r.end()) {
      if (!it->is_string() || !ParseAnchor(it->get<std::string>(), &e.rect.anchor))
        Fail(path, "unknown anchor " + it->dump());
    }
    if (auto it = r.find("pos"); it != r.end() && !ReadVec2(*it, &e.rect.pos)) Fail(path, "\"pos\" must be [x, y]");
    if (auto it = r.find("size"); it != r.end() && !ReadVec2(*it, &e.rect.size))
      Fail(path, "\"size\" must be [width, height]");
  }

  // Keys left out keep the defaults of TextLabel.
  std::unique_ptr<TextLabel> ReadText(const json& t, const std::string& path) {
    if (!t.is_object()) Fail(path, "\"text\" must be an object");
    CheckKeys(t, {"value", "size", "align", "valign", "lineSpacing"}, path, "text");
    auto label = std::make_unique<TextLabel>();
    if (auto it = t.find("value"); it != t.end()) {
      if (!it->is_string()) Fail(path, "text \"value\" must be a text");
      label->SetText(it->get<std::string>());
    }
    if (auto it = t.find("size"); it != t.end()) {
      float size = 0.0f;
      // Tested after the conversion to float, so a number too small for one, such as 1e-50, has
      // become 0 and is refused along with zero and negative sizes. Line spacing is treated the
      // same way.
      if (!ReadFloat(*it, &size) || size <= 0) Fail(path, "text \"size\" must be a positive number");
      label->font_size = size;
    }
    if (auto it = t.find("lineSpacing"); it != t.end()) {
      float spacing = 0.0f;
      if (!ReadFloat(*it, &spacing) || spacing <= 0) Fail(path, "text \"lineSpacing\" must be a positive number");
      label->line_spacing = spacing;
    }
    if (auto it = t.find("align"); it != t.end()) {
      const std::string a = it->is_string() ? it->get<std::string>() : "";
      if (a == "left") label->align = HAlign::Left;
      else if (a == "center") label->align = HAlign::Center;
      else if (a == "right") label->align = HAlign::Right;
      else Fail(path, "text \"align\" must be left, center or right");
    }
    if (auto it = t.find("valign"); it != t.end()) {
      const std::string a = it->is_string() ? it->get<std::string>() : "";
      if (a == "top") label->valign = VAlign::Top;
      else if (a == "middle") label->valign = VAlign::Middle;
      else if (a == "bottom") label->valign = VAlign::Bottom;
      else Fail(path, "text \"valign\" must be top, middle or bottom");
    }
    return label;
  }

  std::unique_ptr<SliderDrawable> ReadSlider(const json& s, const std::string& path) {
    if (!s.is_object()) Fail(path, "\"slider\" must be an object");
    CheckKeys(s, {"value", "min", "max", "interactive", "fill", "back", "fillImage"}, path, "slider");
    auto slider = std::make_unique<SliderDrawable>();
    // Absent keys leave the slider's own default in place; only a key with a bad value is a fault.
    auto number = [&](const char* key, float* out) {
      if (auto it = s.find(key); it != s.end()) {
        if (!ReadFloat(*it, out)) Fail(path, std::string("slider \"") + key + "\" must be a number");
      }
    };
    number("value", &slider->value);
    number("min", &slider->min_value);
    number("max", &slider->max_value);
    if (auto it = s.find("interactive"); it != s.end()) {
      if (!it->is_boolean()) Fail(path, "slider \"interactive\" must be true or false");
      slider->interactive = it->get<bool>();
    }
    if (auto it = s.find("fill"); it != s.end() && !ReadColor(*it, &slider->fill_color))
      Fail(path, "slider \"fill\" must be a colour");
    if (auto it = s.find("back"); it != s.end() && !ReadColor(*it, &slider->back_color))
      Fail(path, "slider \"back\" must be a colour");
    if (auto it = s.find("fillImage"); it != s.end()) {
      if (!it->is_string()) Fail(path, "slider \"fillImage\" must be an asset path");
      slider->fill_image = it->get<std::string>();
      AssignVisitor::CheckAsset(path, assets_dir_, slider->fill_image, "slider fillImage");
    }
    return slider;
  }

  // Creates the component, fills its plain fields, checks for stray keys and only then hands it to
  // the element. Until that moment the local unique_ptr owns it, so a fault on the way frees it.
  void BuildComponent(Element& e, const json& cj, const std::string& path) {
    if (!cj.is_object()) Fail(path, "a component must be an object");
    auto type_it = cj.find("type");
    if (type_it == cj.end() || !type_it->is_string()) Fail(path, "a component without a \"type\"");
    const std::string type = type_it->get<std::string>();
    std::unique_ptr<Component> component = components_.Create(type);
    if (!component) Fail(path, "unknown component \"" + type + "\"");
    AssignVisitor assign(cj, path, type, assets_dir_);
    component->VisitFields(assign);
    // Must follow VisitFields, which is what fills seen(). "type" and "enabled" are read by the
    // loader itself and are not fields of the component.
    for (auto it = cj.begin(); it != cj.end(); ++it) {
      if (it.key() == "type" || it.key() == "enabled") continue;
      if (!assign.seen().count(it.key())) Fail(path, "unknown field \"" + it.key() + "\" of component " + type);
    }
    bool enabled = true;
    if (auto it = cj.find("enabled"); it != cj.end()) {
      if (!it->is_boolean()) Fail(path, type + ".enabled must be true or false");
      enabled = it->get<bool>();
    }
    // The element takes ownership here; the returned pointer stays usable for the enabled flag and
    // the second pass.
    Component* added = e.AddComponent(std::move(component));
    added->SetEnabled(enabled);
    // Stores the address of the JSON object, not a copy, so cj has to refer into the document
    // itself and never to a temporary.
    pending_.push_back({added, &cj, path});
  }

  Engine& engine_;
  const ComponentRegistry& components_;
  const HandlerRegistry& handlers_;
  const std::string& assets_dir_;
  std::vector<PendingRefs> pending_;
};

}  // namespace

// Defined here so that the header needs no JSON include; the shared_ptr in the cache works with
// the forward declaration.
struct ScreenLoader::ParsedScreen {
  json document;
};

// The registries are kept by reference and must outlive the loader; the two folder names are
// copies of its own.
ScreenLoader::ScreenLoader(const ComponentRegistry& components, const HandlerRegistry& handlers,
                           std::string screens_dir, std::string assets_dir)
    : components_(components), handlers_(handlers), screens_dir_(std::move(screens_dir)),
      assets_dir_(std::move(assets_dir)) {}

// *error is written only on failure and must not be null. Though const, this adds to parsed_
// without a lock, so calls on one loader must not overlap.
std::unique_ptr<Element> ScreenLoader::Build(Engine& engine, const std::string& name, std::string* error) const {
  const std::string file = "screens/" + name + ".json";
  // Screen names come from code and screen data; keep them to plain names all the same.
  if (name.empty() || name.find_first_of("/\\.") != std::string::npos) {
    *error = file + ": not a screen name";
    return nullptr;
  }
  // After the first successful parse the file is not read again, so later edits on disk do not
  // show in this loader. A failed read or parse is not stored, and the next call tries the file
  // afresh.
  auto cached = parsed_.find(name);
  if (cached == parsed_.end()) {
    std::ifstream in(fs::path(screens_dir_) / (name + ".json"), std::ios::binary);
    if (!in) {
      *error = file + ": no such screen file";
      return nullptr;
    }
    std::stringstream text;
    text << in.rdbuf();
    // BuildFromText repeats the check and words the message, so the same fault reads alike from a
    // file and from a text. The same goes for text that does not parse, below.
    if (Nesting(text.str()) > kMaxNesting) return BuildFromText(engine, name, text.str(), file, error);
    auto parsed = std::make_shared<ParsedScreen>();
    parsed->document = json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
    if (parsed->document.is_discarded()) return BuildFromText(engine, name, text.str(), file, error);
    cached = parsed_.emplace(name, std::move(parsed)).first;
  }
  // Holds a share of the document for the whole build, during which PendingRefs points into it.
  std::shared_ptr<const ParsedScreen> keep = cached->second;
  return BuildFromDocument(engine, name, &keep->document, file, error);
}

std::unique_ptr<Element> ScreenLoader::BuildFromText(Engine& engine, const std::string& name,
                                                     const std::string& json_text, const std::string& file,
                                                     std::string* error) const {
  // Checked here again because this method is also called directly. The parsed text never enters
  // the cache.
  if (Nesting(json_text) > kMaxNesting) {
    *error = file + ": lists and objects nested more than " + std::to_string(kMaxNesting) + " deep";
    return nullptr;
  }
  json doc = json::parse(json_text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) {
    // Parse again with exceptions for the position of the fault (a number too large for
    // a double is not a parse error but an out-of-range one).
    try {
      const json reparsed = json::parse(json_text);
      (void)reparsed;
    } catch (const json::exception& e) {
      *error = file + ": not valid JSON: " + e.what();
      return nullptr;
    }
    *error = file + ": not valid JSON";
    return nullptr;
  }
  return BuildFromDocument(engine, name, &doc, file, error);
}

// The document travels as void* because the header does not know the JSON type; it must point to a
// json object, as both callers pass, or the cast is undefined.
std::unique_ptr<Element> ScreenLoader::BuildFromDocument(Engine& engine, const std::string& name,
                                                         const void* document, const std::string& file,
                                                         std::string* error) const {
  const json& doc = *static_cast<const json*>(document);
  // Declared outside the try block, so on a fault the return of nullptr destroys the half-built
  // tree.
  auto root = std::make_unique<Element>(engine, name);
  root->rect.anchor = Anchor::Fill;
  try {
    if (!doc.is_object()) Fail(name, "the file must hold an object");
    CheckKeys(doc, {"generated", "screen", "elements", "note"}, name, "screen");
    auto screen_it = doc.find("screen");
    // Ties the file's content to its name, so a file copied under a new name without changing
    // "screen" is reported.
    if (screen_it == doc.end() || !screen_it->is_string() || screen_it->get<std::string>() != name)
      Fail(name, "\"screen\" must be \"" + name + "\"");
    TreeBuilder builder(engine, components_, handlers_, assets_dir_);
    // "elements" may be missing; the screen is then a bare root.
    if (auto it = doc.find("elements"); it != doc.end()) builder.BuildChildren(*root, *it, name);
    builder.ResolveAll(*root);
  } catch (const LoadFault& fault) {
    *error = file + ": element \"" + fault.element + "\": " + fault.problem;
    return nullptr;
  } catch (const json::exception& e) {
    *error = file + ": " + e.what();
    return nullptr;
  }
  return root;
}

std::vector<std::string> ScreenLoader::ScreenNames() const {
  std::vector<std::string> names;
  // With an error code, a folder that cannot be opened gives an empty list instead of an
  // exception.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(screens_dir_, ec)) {
    // Cuts only the last extension: "shop.json" gives "shop", while "a.b.json" gives "a.b", which
    // Build refuses because of the dot, so ValidateAll reports such a file.
    if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
  }
  // A directory is listed in no set order; sorting makes the names, and the messages of
  // ValidateAll, come out the same each time.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> ScreenLoader::ValidateAll(Engine& engine) const {
  std::vector<std::string> errors;
  for (const std::string& name : ScreenNames()) {
    std::string error;
    // The tree is dropped at once; only the message counts. A build stops at its first fault, so
    // each screen adds at most one message and a corrected file may show another on the next run.
    if (!Build(engine, name, &error)) errors.push_back(error);
  }
  return errors;
}

}  // namespace ame
