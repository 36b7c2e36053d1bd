// Builds scene objects from scene and prefab data, in slices so a load can spread over frames.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/reflect_codec.h"
#include "engine/runtime.h"

namespace eng {

/// The range of a scene file's own physics step, in seconds; outside it the default is kept (the
/// warning names the range as written here).
constexpr double kMinFixedDeltaTime = 0.0001;
constexpr double kMaxFixedDeltaTime = 1.0;

class SceneBuilder {
public:
  /// `source` names the file in error messages. Template builds make prefab objects.
  SceneBuilder(Runtime& runtime, std::string source, bool makeTemplates);

  /// Takes the parsed file over (moved, never copied: a copy recurses as deep as the file nests).
  /// False (error logged) when its shape is wrong.
  bool Begin(Json&& document);
  /// Does up to `budget` objects of work; true once everything is built and every field is set.
  bool Step(size_t budget);
  float Progress() const;
  /// The built roots, in file order; the builder is spent afterwards.
  std::vector<std::unique_ptr<SceneObject>> TakeRoots() { return std::move(roots_); }
  float FixedDeltaTime() const { return fixedDeltaTime_; }

private:
  struct Node {
    const Json* json;
    SceneObject* parent;  // null for a root
    std::string path;
    int depth = 1;  // a root is 1
  };
  struct PendingFields {
    Ref<Component> component;
    const Json* fields;
    std::string where;
  };
  class Resolver;

  void BuildNode(const Node& node);
  void AddComponents(SceneObject& o, const Json& list, const std::string& path);
  void Fail(const std::string& where, const std::string& what) const;

  Runtime& runtime_;
  std::string source_;
  bool makeTemplates_;
  Json document_;
  std::vector<Node> todo_;
  std::vector<PendingFields> fields_;
  size_t fieldsDone_ = 0;
  size_t total_ = 1, built_ = 0;
  size_t fieldSets_ = 0;  // components with fields in the file
  std::vector<std::unique_ptr<SceneObject>> roots_;
  float fixedDeltaTime_ = 0;
};

/// The number of object nodes in a list of object data, children included.
size_t CountNodes(const Json& objects);

}  // namespace eng
