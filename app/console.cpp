// The automation console's commands.
#include "console.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <iostream>

#include "engine/reflect_codec.h"
#include "engine/ui.h"
#include "prefs_commands.h"

namespace {

struct CommandError {
  std::string message;
};

[[noreturn]] void Fail(std::string message) { throw CommandError{std::move(message)}; }

/// An argument as JSON: a quoted word is always a text; an unquoted word is JSON when it parses,
/// else a text (so enumeration names and plain words need no quotes).
eng::Json ArgJson(const Console::Word& w) {
  if (w.quoted) return w.text;
  eng::Json j = eng::Json::parse(w.text, nullptr, false);
  if (j.is_discarded()) return w.text;
  return j;
}

int64_t ParseInt(const std::string& s, const char* what) {
  int64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) Fail(std::string("expected an integer for ") + what + ", got \"" + s + "\"");
  return v;
}

double ParseNumber(const std::string& s, const char* what) {
  double v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) Fail(std::string("expected a number for ") + what + ", got \"" + s + "\"");
  return v;
}

eng::SceneObject& ObjectAt(GameHost& host, const std::string& path) {
  eng::SceneObject* o = host.World().FindByPath(path);
  if (!o) Fail("no object at " + path);
  return *o;
}

eng::Component& ComponentOf(eng::SceneObject& o, const std::string& type) {
  if (!eng::types::Find(type)) Fail("unknown component type " + type);
  eng::Component* c = o.GetByTypeName(type);
  if (!c) Fail(o.Path() + " has no " + type);
  return *c;
}

/// Between `least` and `most` words, the command's own included; extra words are refused rather than
/// dropped, so an unquoted text with spaces is not cut short without a word.
void Need(const std::vector<Console::Word>& w, size_t least, const char* usage, size_t most = SIZE_MAX) {
  if (w.size() < least || w.size() > most) Fail(std::string("usage: ") + usage);
}

eng::Json ArgsFrom(const std::vector<Console::Word>& w, size_t first) {
  eng::Json args = eng::Json::array();
  for (size_t i = first; i < w.size(); ++i) args.push_back(ArgJson(w[i]));
  return args;
}

eng::Json SceneInfo(const eng::Runtime& rt) { return {{"index", rt.ActiveScene().Index()}, {"name", rt.ActiveScene().Name()}}; }

}  // namespace

Console::Console(GameHost& host) : host_(host) {}

bool Console::Split(const std::string& line, std::vector<Word>& words, std::string& error) {
  words.clear();
  size_t i = 0;
  const size_t n = line.size();
  while (i < n) {
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    if (line[i] == '"') {
      // Find the closing quote, skipping escaped characters, then let the JSON parser decode it.
      size_t j = i + 1;
      while (j < n && line[j] != '"') j += line[j] == '\\' ? 2 : 1;
      if (j >= n) {
        error = "unterminated quoted word";
        return false;
      }
      eng::Json s = eng::Json::parse(line.substr(i, j - i + 1), nullptr, false);
      if (s.is_discarded() || !s.is_string()) {
        error = "malformed quoted word " + line.substr(i, j - i + 1);
        return false;
      }
      words.push_back({s.get<std::string>(), true});
      i = j + 1;
    } else {
      size_t j = i;
      while (j < n && line[j] != ' ' && line[j] != '\t' && line[j] != '\r') ++j;
      words.push_back({line.substr(i, j - i), false});
      i = j;
    }
  }
  return true;
}

std::string Console::Handle(const std::string& line) {
  // Written by hand so "ok" comes first: readers may test the start of the line, and the JSON
  // object type would sort "error" before it.
  auto dump = [](const eng::Json& j) { return j.dump(-1, ' ', false, eng::Json::error_handler_t::replace); };
  std::vector<Word> words;
  std::string error;
  try {
    if (!Split(line, words, error)) Fail(error);
    if (words.empty()) Fail("empty command");
    return "{\"ok\":true,\"value\":" + dump(Run(words)) + "}";
  } catch (const CommandError& e) {
    error = e.message;
  } catch (const std::exception& e) {
    error = std::string("internal error: ") + e.what();
  }
  return "{\"ok\":false,\"error\":" + dump(error) + "}";
}

eng::Json Console::Run(const std::vector<Word>& w) {
  const std::string& cmd = w[0].text;
  eng::Runtime& rt = host_.World();

  if (cmd == "quit") {
    Need(w, 1, "quit", 1);
    quit_ = true;
    return nullptr;
  }
  if (cmd == "scene") {
    Need(w, 2, "scene load <number|name> | scene current");
    if (w[1].text == "current") {
      Need(w, 2, "scene current", 2);
      return SceneInfo(rt);
    }
    if (w[1].text != "load") Fail("usage: scene load <number|name> | scene current");
    Need(w, 3, "scene load <number|name>", 3);
    int64_t index = -1;
    const std::string& target = w[2].text;
    if (!w[2].quoted && !target.empty() && std::isdigit(static_cast<unsigned char>(target[0]))) index = ParseInt(target, "the scene number");
    else index = rt.SceneIndexOf(target);
    if (index < 0 || index >= static_cast<int64_t>(rt.SceneList().size())) Fail("no scene " + target + " in the scene list");
    if (!rt.LoadScene(static_cast<int>(index))) Fail("scene " + target + " could not be loaded");
    if (!host_.SettleSceneChange()) Fail("scene " + target + " did not finish loading");
    if (rt.ActiveScene().Index() != index) Fail("scene " + target + " could not be loaded");
    return SceneInfo(rt);
  }
  if (cmd == "step" || cmd == "wait") {
    Need(w, 2, cmd == "step" ? "step <frames> [fps]" : "wait <seconds> [fps]", 3);
    const double fps = w.size() > 2 ? ParseNumber(w[2].text, "fps") : 60.0;
    // A frame longer than 1000 s would overflow the clock's ticks once many are run.
    if (fps < 0.001) Fail("fps must be at least 0.001");
    constexpr int64_t kMaxFrames = 10'000'000;
    int64_t frames = 0;
    if (cmd == "step") {
      frames = ParseInt(w[1].text, "frames");
    } else {
      // Range-checked as a double: converting an out-of-range double to an integer is undefined.
      const double f = std::ceil(ParseNumber(w[1].text, "seconds") * fps - 1e-9);
      frames = f >= 0 && f <= static_cast<double>(kMaxFrames) ? static_cast<int64_t>(f) : -1;
    }
    if (frames < 0 || frames > kMaxFrames) Fail("frame count out of range");
    host_.Step(static_cast<int>(frames), fps);
    return {{"frames", frames}, {"scene", rt.ActiveScene().Name()}};
  }
  if (cmd == "find") {
    Need(w, 2, "find <ComponentType>", 2);
    const eng::TypeInfo* type = eng::types::Find(w[1].text);
    if (!type) Fail("unknown component type " + w[1].text);
    eng::Json paths = eng::Json::array();
    std::string last;
    for (eng::Component* c : rt.FindAllOfType(*type, true)) {
      std::string p = c->Owner().Path();
      if (p != last) paths.push_back(p);
      last = p;
    }
    return paths;
  }
  if (cmd == "objects") {
    Need(w, 1, "objects [path]", 2);
    eng::Json paths = eng::Json::array();
    if (w.size() < 2) {
      for (eng::SceneObject* r : rt.Roots()) paths.push_back(r->Path());
    } else {
      for (const auto& c : ObjectAt(host_, w[1].text).Children()) paths.push_back(c->Path());
    }
    return paths;
  }
  if (cmd == "active") {
    Need(w, 2, "active <path>", 2);
    return ObjectAt(host_, w[1].text).ActiveInHierarchy();
  }
  if (cmd == "text") {
    Need(w, 2, "text <path>", 2);
    eng::SceneObject& o = ObjectAt(host_, w[1].text);
    auto* t = o.Get<eng::ui::Text>();
    if (!t) Fail(o.Path() + " has no Text");
    return t->text;
  }
  if (cmd == "click") {
    Need(w, 2, "click <path>", 2);
    eng::SceneObject& o = ObjectAt(host_, w[1].text);
    eng::ui::Selectable* s = o.Get<eng::ui::Button>();
    if (!s) s = o.Get<eng::ui::Toggle>();
    if (!s) Fail(o.Path() + " has no button or toggle");
    if (!o.ActiveInHierarchy()) Fail(o.Path() + " is inactive");
    if (!s->IsInteractable()) Fail(o.Path() + " is not interactable");
    if (auto* b = dynamic_cast<eng::ui::Button*>(s)) b->Press();
    else static_cast<eng::ui::Toggle*>(s)->Press();
    return true;
  }
  if (cmd == "get" || cmd == "set") {
    const size_t n = cmd == "get" ? 4 : 5;
    Need(w, n, cmd == "get" ? "get <path> <ComponentType> <field>" : "set <path> <ComponentType> <field> <json>", n);
    eng::Component& c = ComponentOf(ObjectAt(host_, w[1].text), w[2].text);
    const eng::TypeInfo* owner = nullptr;
    const eng::FieldInfo* f = c.Type().FindField(w[3].text, &owner);
    if (!f) Fail(w[2].text + " has no field " + w[3].text);
    void* self = owner->fromObject(&c);
    if (cmd == "get") return f->write(self);
    std::string err;
    eng::ReadContext ctx{&rt};
    if (!f->read(self, ArgJson(w[4]), ctx, err)) Fail(w[2].text + "." + w[3].text + ": " + err);
    return f->write(self);
  }
  if (cmd == "call") {
    Need(w, 4, "call <path> <ComponentType> <operation> [json args...]");
    eng::Component& c = ComponentOf(ObjectAt(host_, w[1].text), w[2].text);
    const eng::Json args = ArgsFrom(w, 4);
    const eng::TypeInfo* owner = nullptr;
    const eng::MethodInfo* m = c.Type().FindMethod(w[3].text, args.size(), &owner);
    if (!m) Fail(w[2].text + " has no operation " + w[3].text + " taking " + std::to_string(args.size()) + " argument(s)");
    eng::Json result;
    std::string err;
    // Overloads of one arity are tried in order until one takes the arguments.
    for (const eng::TypeInfo* t = &c.Type(); t; t = t->base)
      for (const eng::MethodInfo& mi : t->methods) {
        if (mi.name != w[3].text || mi.arity != args.size()) continue;
        std::string e;
        if (mi.callJson(t->fromObject(&c), args, eng::ReadContext{&rt}, result, e)) return result;
        err = e;
      }
    Fail(w[2].text + "." + w[3].text + ": " + err);
  }
  if (cmd == "static") {
    Need(w, 3, "static <Class> <operation> [json args...]");
    const eng::Json args = ArgsFrom(w, 3);
    auto ops = eng::statics::Find(w[1].text, w[2].text);
    if (ops.empty()) Fail("no static operation " + w[1].text + "." + w[2].text);
    std::string arities;
    for (const eng::StaticOperation* op : ops) arities += (arities.empty() ? "" : " or ") + std::to_string(op->arity);
    std::string err = "takes " + arities + " argument(s)";
    for (const eng::StaticOperation* op : ops) {
      if (op->arity != args.size()) continue;
      eng::Json result;
      std::string e;
      if (op->call(args, eng::ReadContext{&rt}, result, e)) return result;
      err = e;
    }
    Fail(w[1].text + "." + w[2].text + ": " + err);
  }
  if (cmd == "clock") {
    Need(w, 2, "clock get | clock set <ticks> | clock add <ticks>");
    HostClock& clock = host_.Clock();
    if (w[1].text == "get") {
      Need(w, 2, "clock get", 2);
      return clock.UtcNowTicks();
    }
    if (w[1].text != "set" && w[1].text != "add") Fail("usage: clock get | clock set <ticks> | clock add <ticks>");
    Need(w, 3, "clock set <ticks> | clock add <ticks>", 3);
    const int64_t ticks = ParseInt(w[2].text, "ticks");
    if (w[1].text == "set") {
      clock.Set(ticks);
    } else {
      int64_t sum = 0;
      if (__builtin_add_overflow(clock.UtcNowTicks(), ticks, &sum)) Fail("the clock would overflow");
      clock.Add(ticks);
    }
    return clock.UtcNowTicks();
  }
  if (cmd == "prefs") {
    std::vector<std::string> rest;
    for (size_t i = 1; i < w.size(); ++i) rest.push_back(w[i].text);
    PrefsResult r = RunPrefsCommand(host_.Store(), rest);
    if (!r.ok) Fail(r.error);
    return r.value;
  }
  if (cmd == "log") {
    Need(w, 1, "log", 1);
    eng::Json lines = eng::Json::array();
    for (const eng::LogLine& l : log_.Take()) lines.push_back({{"level", eng::LogLevelName(l.level)}, {"message", l.message}});
    return lines;
  }
  Fail("unknown command " + cmd);
}

int RunConsole(GameHost& host) {
  Console console(host);
  std::string line;
  while (!console.QuitRequested() && std::getline(std::cin, line)) {
    std::cout << console.Handle(line) << '\n' << std::flush;
    if (host.World().QuitRequested()) break;
  }
  return 0;
}
