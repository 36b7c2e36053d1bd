// Scene and prefab data to scene objects: objects first, then every field, so references can
// point anywhere in the file.
#include "scene_builder.h"

#include <algorithm>

#include "engine/json_text.h"
#include "engine/log.h"
#include "engine/reflect_codec.h"

namespace eng {

namespace {
/// Components with fields to read: the second part of a build's work.
size_t CountFieldSets(const Json& objects) {
  // A value that is not a list counts as zero, so the recursive call can pass whatever "children"
  // holds without checking it first.
  if (!objects.is_array()) return 0;
  size_t n = 0;
  for (const Json& o : objects) {
    if (!o.is_object()) continue;
    if (auto c = o.find("components"); c != o.end() && c->is_array())
      for (const Json& entry : *c)
        if (entry.is_object() && entry.contains("fields") && entry["fields"].is_object()) ++n;
    if (auto ch = o.find("children"); ch != o.end()) n += CountFieldSets(*ch);
  }
  return n;
}
}  // namespace

size_t CountNodes(const Json& objects) {
  if (!objects.is_array()) return 0;
  size_t n = 0;
  for (const Json& o : objects) {
    // Each entry counts, even one that is not an object, because Step adds one to built_ for every
    // node it takes, whether or not BuildNode makes anything of it. A list of one object with two
    // children plus a stray number gives 1 + 2 + 1 = 4.
    ++n;
    if (o.is_object() && o.contains("children")) n += CountNodes(o["children"]);
  }
  return n;
}

/// Paths resolve inside the data being built first ("/Root/Child" from its roots), then among the
/// live objects; prefabs and assets come from the runtime.
class SceneBuilder::Resolver final : public RefResolver {
public:
  explicit Resolver(const SceneBuilder& b) : b_(b) {}
  // For "/Root/Child/Leaf" the leading slash goes, "Root" picks the root and FindChild gets
  // "Child/Leaf". The first root of that name decides: if it lacks the child, the result is null
  // and the live objects are not tried.
  SceneObject* FindObject(std::string_view path) const override {
    std::string_view p = path;
    if (!p.empty() && p.front() == '/') p.remove_prefix(1);
    const size_t slash = p.find('/');
    const std::string_view rootName = p.substr(0, slash);
    for (const auto& r : b_.roots_)
      if (r->Name() == rootName)
        return slash == std::string_view::npos ? r.get() : r->FindChild(p.substr(slash + 1));
    // The runtime gets the path as it was written, leading slash included, not the trimmed copy.
    return b_.runtime_.FindByPath(path);
  }
  SceneObject* FindTemplate(std::string_view resourcePath) const override { return b_.runtime_.FindTemplate(resourcePath); }
  Asset* FindAsset(std::string_view resourcePath, const TypeInfo& type) const override {
    return b_.runtime_.FindAsset(resourcePath, type);
  }

private:
  const SceneBuilder& b_;
};

SceneBuilder::SceneBuilder(Runtime& runtime, std::string source, bool makeTemplates)
    : runtime_(runtime), source_(std::move(source)), makeTemplates_(makeTemplates) {}

void SceneBuilder::Fail(const std::string& where, const std::string& what) const {
  log::Error(source_ + ": " + where + (where.empty() ? "" : ": ") + what);
}

bool SceneBuilder::Begin(Json&& document) {
  document_ = std::move(document);
  const Json* objects = nullptr;
  if (document_.is_object() && document_.contains("objects")) objects = &document_["objects"];
  if (!objects || !objects->is_array()) {
    Fail("", "expected an object with a list \"objects\"");
    return false;
  }
  // A bad step is logged but does not fail the load; fixedDeltaTime_ then stays 0, which is what
  // FixedDeltaTime returns.
  if (document_.contains("fixedDeltaTime")) {
    const Json& f = document_["fixedDeltaTime"];
    // A step under 0.1 ms would run hundreds of physics steps a frame; one over a second makes
    // the simulation meaningless. Outside that the default step stands.
    if (!f.is_number() || !(f.get<double>() > 0)) Fail("fixedDeltaTime", "expected a positive number of seconds");
    else if (f.get<double>() < kMinFixedDeltaTime || f.get<double>() > kMaxFixedDeltaTime)
      log::Warning(source_ + ": fixedDeltaTime: " + f.dump() + " s is outside 0.0001..1 s; using the default step");
    else fixedDeltaTime_ = static_cast<float>(f.get<double>());
  }
  // The extra one keeps progress below 1 until Step reaches its end and sets built_ to total_.
  // With three nodes and no fields, progress stops at 3/4 and then goes to 4/4. It also keeps the
  // total above zero for an empty list.
  total_ = CountNodes(*objects) + 1;
  fieldSets_ = CountFieldSets(*objects);
  // Step takes nodes from the back, so pushing in reverse builds the roots in file order.
  for (auto it = objects->rbegin(); it != objects->rend(); ++it) todo_.push_back({&*it, nullptr, "", 1});
  return true;
}

float SceneBuilder::Progress() const {
  // Counted up front, so progress only rises as objects with many fields come in.
  const double all = static_cast<double>(total_) + static_cast<double>(std::max(fieldSets_, fields_.size()));
  // Nodes and field sets weigh the same: with total_ 4 and two field sets, three nodes built and
  // one set read give 4/6.
  return static_cast<float>((static_cast<double>(built_) + static_cast<double>(fieldsDone_)) / (all > 0 ? all : 1));
}

// Both phases draw on one budget, where a node or one component's whole field set costs one. With
// three nodes, two field sets and a budget of 4, the first call builds all nodes, reads one set
// and returns false; the second reads the other and returns true. A budget of 0 is raised to 1 so
// that a caller looping until true gets there.
bool SceneBuilder::Step(size_t budget) {
  if (budget == 0) budget = 1;
  while (budget > 0 && !todo_.empty()) {
    Node n = todo_.back();
    todo_.pop_back();
    BuildNode(n);
    ++built_;
    --budget;
  }
  if (!todo_.empty()) return false;
  Resolver resolver(*this);
  ReadContext ctx{&resolver};
  while (budget > 0 && fieldsDone_ < fields_.size()) {
    // The index moves on before the read, so a set that fails or has lost its component is not
    // tried again in the next slice.
    PendingFields& p = fields_[fieldsDone_++];
    --budget;
    Component* c = p.component.get();
    // The component may be gone by the time its slice comes; its fields are then dropped without a
    // message.
    if (!c) continue;
    const TypeInfo& type = c->Type();
    for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
      const TypeInfo* owner = nullptr;
      // FindField also reports the type that declares the field, and the object must be converted
      // to that type through owner->fromObject before the field's reader can use it.
      const FieldInfo* f = type.FindField(it.key(), &owner);
      if (!f) {
        Fail(p.where, type.name + " has no field \"" + it.key() + "\"");
        continue;
      }
      // Fresh for each field, since leftover text would make the next good field look like a
      // failure.
      std::string err;
      // A list read with some elements left out succeeds with `err` set: the rest is kept.
      if (!f->read(owner->fromObject(c), it.value(), ctx, err) || !err.empty()) Fail(p.where, type.name + "." + it.key() + ": " + err);
    }
  }
  if (fieldsDone_ < fields_.size()) return false;
  built_ = total_;
  return true;
}

namespace {
// Drops the codec's own error text; the callers report the expected shape instead. They use the
// output only when this returns true.
bool ReadVec(const Json& j, float* out, size_t n) {
  std::string err;
  return detail::ReadFloats(j, out, n, err);
}
}  // namespace

void SceneBuilder::BuildNode(const Node& node) {
  const Json& j = *node.json;
  const bool named = j.is_object() && j.contains("name") && j["name"].is_string();
  // The "?" stands in until the name is known, so the errors below still say where in the tree
  // they happened.
  std::string where = node.path + "/" + (named ? j["name"].get<std::string>() : std::string("?"));
  if (!j.is_object()) {
    Fail(where, "an object entry must be a JSON object");
    return;
  }
  std::unique_ptr<SceneObject> made;
  if (j.contains("prefab")) {
    // A copy of a prefab, with its name, placement and activity optionally replaced.
    const Json& p = j["prefab"];
    // A "prefab" that is not a text ends up as null too, and the message then shows the raw JSON.
    SceneObject* t = p.is_string() ? runtime_.LoadTemplate(p.get<std::string>()) : nullptr;
    if (!t) {
      Fail(where, "no prefab " + (p.is_string() ? p.get<std::string>() : p.dump()));
      // Leaving here drops the entry's children as well, because they are queued further down.
      return;
    }
    made = runtime_.CloneDetached(*t, makeTemplates_);
  } else {
    made.reset(new SceneObject(runtime_, "Object"));
    // Must be set before AddComponents runs: Attach reads it to decide whether to register a
    // component and run its callbacks.
    made->isTemplate_ = makeTemplates_;
  }
  SceneObject& o = *made;
  if (!named) where = node.path + "/" + o.Name();  // a prefab copy keeps the prefab's name
  // A value of the wrong shape is logged and skipped, leaving the default or the prefab's value,
  // and the other keys are still applied.
  for (auto it = j.begin(); it != j.end(); ++it) {
    const std::string& k = it.key();
    const Json& v = it.value();
    float f[4];
    if (k == "name") {
      if (v.is_string()) o.SetName(v.get<std::string>());
      else Fail(where, "name: expected a text");
    } else if (k == "tag") {
      if (v.is_string()) o.SetTag(v.get<std::string>());
      else Fail(where, "tag: expected a text");
    } else if (k == "layer") {
      // The range is tested on the 64-bit value, before narrowing: 4294967301 cut to 32 bits would
      // become 5 and pass. A number written as 3.0 is refused because it is not an integer.
      if (v.is_number_integer() && v.get<int64_t>() >= 0 && v.get<int64_t>() <= 31) o.layer_ = static_cast<int>(v.get<int64_t>());
      else Fail(where, "layer: expected an integer 0..31");
    } else if (k == "active") {
      // Written directly, not through SetActive, because the object is not linked into a tree yet
      // and no activation should run.
      if (v.is_boolean()) o.activeSelf_ = v.get<bool>();
      else Fail(where, "active: expected a boolean");
    } else if (k == "position") {
      if (ReadVec(v, f, 3)) o.localPosition_ = {f[0], f[1], f[2]};
      else Fail(where, "position: expected [x, y, z]");
    } else if (k == "rotation") {
      if (ReadVec(v, f, 4)) o.SetLocalRotation({f[0], f[1], f[2], f[3]});
      else Fail(where, "rotation: expected [x, y, z, w]");
    } else if (k == "euler") {
      if (ReadVec(v, f, 3)) o.SetLocalEuler({f[0], f[1], f[2]});
      else Fail(where, "euler: expected [x, y, z] in degrees");
    } else if (k == "scale") {
      if (ReadVec(v, f, 3)) o.localScale_ = {f[0], f[1], f[2]};
      else Fail(where, "scale: expected [x, y, z]");
    } else if (k == "components" || k == "children" || k == "prefab") {
      // below / above
    } else {
      Fail(where, "unknown key \"" + k + "\"");
    }
  }
  // Components wait until the key loop is over, so whatever the order of the keys they are
  // attached to an object whose name, placement and active flag are already set.
  if (j.contains("components")) AddComponents(o, j["components"], where);
  if (j.contains("children")) {
    const Json& children = j["children"];
    if (!children.is_array()) {
      // The object itself is kept when its children are refused; only the subtree is lost.
      Fail(where, "children: expected a list");
    } else if (!children.empty() && node.depth >= kMaxSceneDepth) {
      Fail(where, "children: objects nest deeper than " + std::to_string(kMaxSceneDepth) + "; the children are left out");
    } else {
      // Reversed for the same reason as the roots: A with children A1 and A2, followed by B, is
      // built as A, A1, A2, B. The raw pointer to o stays good because the object lives on the
      // heap and only its unique_ptr moves below.
      for (auto it = children.rbegin(); it != children.rend(); ++it) todo_.push_back({&*it, &o, where, node.depth + 1});
    }
  }
  // A parent is built before its children are queued, so node.parent is complete here. Linking
  // does not call RefreshActive, so it starts no callbacks.
  if (node.parent) {
    made->parent_ = node.parent;
    node.parent->children_.push_back(std::move(made));
  } else {
    roots_.push_back(std::move(made));
  }
}

void SceneBuilder::AddComponents(SceneObject& o, const Json& list, const std::string& where) {
  if (!list.is_array()) {
    Fail(where, "components: expected a list");
    return;
  }
  for (const Json& c : list) {
    if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
      Fail(where, "a component entry needs a \"type\" text");
      continue;
    }
    const std::string typeName = c["type"].get<std::string>();
    const TypeInfo* type = types::Find(typeName);
    // Checking the kind and the factory here gives an error that names the place in the data,
    // before AddByType makes the same check.
    if (!type || type->kind != TypeKind::Component || !type->create) {
      Fail(where, "unknown component type \"" + typeName + "\"");
      continue;
    }
    Component* comp = o.AddByType(*type);
    if (!comp) continue;
    for (auto it = c.begin(); it != c.end(); ++it) {
      const std::string& k = it.key();
      if (k == "type") continue;
      if (k == "enabled") {
        // Set directly, since SetEnabled could call OnEnable or OnDisable in the middle of the
        // build.
        if (it.value().is_boolean()) comp->enabled_ = it.value().get<bool>();
        else Fail(where, typeName + ".enabled: expected a boolean");
      } else if (k == "fields") {
        // Only remembered here; Step reads the values after all nodes are built. The component is
        // held through a Ref so that Step can notice if it has gone, while the values stay in
        // document_.
        if (it.value().is_object()) fields_.push_back({comp, &it.value(), where});
        else Fail(where, typeName + ".fields: expected an object");
      } else {
        Fail(where, typeName + ": unknown key \"" + k + "\"");
      }
    }
  }
}

}  // namespace eng
