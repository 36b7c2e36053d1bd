// Shared engine test fixture: a runtime over a temp content folder, a log capture, journaling types.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/asset.h"
#include "engine/log.h"
#include "engine/reflect_codec.h"
#include "engine/runtime.h"
#include "engine/signal.h"
#include "engine/scene_object.h"
#include "engine/ui.h"

#include "support/test_support.h"

namespace enginetest {

/// What the test components saw, in order: "<label>.<callback>".
class Journal {
public:
  static std::vector<std::string>*& Current() {
    static std::vector<std::string>* current = nullptr;
    return current;
  }
  static void Add(std::string line) {
    if (Current()) Current()->push_back(std::move(line));
  }
};

/// Writes every callback into the journal under its label; `hook` lets a test act inside one.
class Recorder : public eng::Component {
  ENG_TYPE(Recorder, eng::Component)
  Recorder() = default;
  explicit Recorder(std::string name) : label(std::move(name)) {}

  std::string label = "R";
  std::function<void(Recorder&, const std::string& callback)> hook;

  void OnSetUp() override { Note("OnSetUp"); }
  void OnEnable() override { Note("OnEnable"); }
  void OnStart() override { Note("OnStart"); }
  void OnFixedStep() override { Note("OnFixedStep"); }
  void OnFrame() override { Note("OnFrame"); }
  void OnAfterFrame() override { Note("OnAfterFrame"); }
  void OnGuiPass() override { Note("OnGuiPass"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroyed() override { Note("OnDestroyed"); }

  static void Describe(eng::TypeBuilder<Recorder>& t) { t.Field("label", &Recorder::label); }

private:
  void Note(const std::string& callback) {
    Journal::Add(label + "." + callback);
    if (hook) hook(*this, callback);
  }
};

/// A data asset with a reference to another one.
class TestAsset : public eng::Asset {
  ENG_TYPE(TestAsset, eng::Asset)
  std::string title;
  int number = 0;
  eng::Ref<TestAsset> next;
  static void Describe(eng::TypeBuilder<TestAsset>& t) {
    t.Field("title", &TestAsset::title).Field("number", &TestAsset::number).Field("next", &TestAsset::next);
  }
};

/// Another asset type, for type mismatches.
class OtherAsset : public eng::Asset {
  ENG_TYPE(OtherAsset, eng::Asset)
  static void Describe(eng::TypeBuilder<OtherAsset>&) {}
};

/// Holds references of each kind, and notes in OnSetUp what its object reference points at, and
/// whether that is in its own subtree (so a test sees whether fields were in place, and remapped,
/// before the callbacks ran).
class Linker : public eng::Component {
  ENG_TYPE(Linker, eng::Component)
  eng::Ref<eng::SceneObject> target;
  eng::Ref<eng::SceneObject> other;
  eng::Ref<Recorder> recorder;
  eng::Ref<TestAsset> asset;
  std::vector<eng::Ref<eng::SceneObject>> list;
  int value = 0;

  void OnSetUp() override {
    std::string seen = "null";
    if (target) seen = (target->IsChildOf(Owner()) ? "own " : "foreign ") + target->Name();
    Journal::Add("Linker.OnSetUp target=" + seen);
  }

  static void Describe(eng::TypeBuilder<Linker>& t) {
    t.Field("target", &Linker::target).Field("other", &Linker::other).Field("recorder", &Linker::recorder);
    t.Field("asset", &Linker::asset).Field("list", &Linker::list).Field("value", &Linker::value);
  }
};

using testsupport::CaseName;
using testsupport::PrintTo;

/// This suite's content folders.
class TempContent : public testsupport::TempContent {
public:
  TempContent() : testsupport::TempContent("engine") {}
};

/// Public members so tables of cases can act on the fixture through lambdas.
class EngineTest : public ::testing::Test {
public:
  EngineTest() {
    eng::log::SetEcho(false);
    eng::RegisterType<Recorder>();
    eng::RegisterType<TestAsset>();
    eng::RegisterType<OtherAsset>();
    eng::RegisterType<Linker>();
    eng::ui::RegisterTypes();
    Journal::Current() = &journal;
    MakeRuntime();
  }
  ~EngineTest() override {
    runtime_.reset();  // its teardown callbacks still write into the journal
    Journal::Current() = nullptr;
  }

  /// Replaces the runtime by a fresh one over the same content folder.
  void MakeRuntime(int objectsPerLoadSlice = 48) {
    runtime_.reset();
    runtime_ = std::make_unique<eng::Runtime>(eng::RuntimeConfig{content.Dir(), objectsPerLoadSlice});
  }

  eng::Runtime& rt() { return *runtime_; }
  eng::SubscriptionSet held;  // what a case listens to, for the whole case

  void Frames(int count, double seconds = 1.0 / 60.0) {
    for (int i = 0; i < count; ++i) rt().Frame(seconds);
  }

  /// An active root with a Recorder labelled like the object.
  Recorder& Recorded(const std::string& name, eng::SceneObject* parent = nullptr) {
    eng::SceneObject& o = rt().CreateObject(name, parent);
    return o.Add<Recorder>(name);
  }

  /// The journal since the last call, and forgets it.
  std::vector<std::string> TakeJournal() {
    std::vector<std::string> out;
    out.swap(journal);
    return out;
  }

  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (const eng::LogLine& l : log.Lines())
      if (l.level == eng::LogLevel::Error) out.push_back(l.message);
    return out;
  }

  std::vector<std::string> journal;
  eng::LogCapture log;
  TempContent content;

private:
  std::unique_ptr<eng::Runtime> runtime_;
};


}  // namespace enginetest
