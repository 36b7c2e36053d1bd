// The automation console: its words, its table of commands and each command's handler.
#include "console.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <iostream>
#include <optional>

#include "engine/controls.h"
#include "engine/json_text.h"
#include "engine/physics.h"
#include "engine/reflect_codec.h"
#include "engine/state_hash.h"
#include "engine/ui.h"
#include "prefs_commands.h"
#include "screen_shot.h"

namespace {

struct CommandError {
  std::string message;
};

[[noreturn]] void Fail(std::string message) { throw CommandError{std::move(message)}; }

eng::Json ArgJson(const Console::Word& w) { return Console::ArgumentJson(w); }

/// The most frames one command may run or hold.
constexpr int64_t kMaxFrames = 10'000'000;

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
/// dropped, so an unquoted text with spaces is not cut short without a word. `usage` names the
/// form of the command being read (`scene current`); Need below names the whole command.
void NeedForm(const std::vector<Console::Word>& w, size_t least, const char* usage, size_t most = SIZE_MAX) {
  if (w.size() < least || w.size() > most) Fail(std::string("usage: ") + usage);
}

eng::Json ArgsFrom(const std::vector<Console::Word>& w, size_t first) {
  eng::Json args = eng::Json::array();
  for (size_t i = first; i < w.size(); ++i) args.push_back(ArgJson(w[i]));
  return args;
}

eng::Json SceneInfo(const eng::Runtime& rt) { return {{"index", rt.ActiveScene().Index()}, {"name", rt.ActiveScene().Name()}}; }

}  // namespace

Console::Console(GameHost& host) : host_(host) {
  // The first `log` starts with what booting said (a profile moved aside, a broken settings file).
  for (const eng::LogLine& l : host.StartUpLines()) log_.Keep(l);
}

eng::Json Console::ArgumentJson(const Word& w) {
  if (w.quoted) return w.text;
  // Through the capped reader: a word nested thousands deep would otherwise overflow the stack of
  // whatever copies it next.
  eng::Json j;
  std::string error;
  if (!eng::ParseJsonText(w.text, j, error)) return w.text;
  return j;
}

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

// ---- the commands ------------------------------------------------------------------------------

struct Console::Context {
  GameHost& host;
  eng::LogCapture& log;  // what `log` hands out
  bool& quit;            // set by `quit`
};

namespace {

using Words = std::vector<Console::Word>;
using Context = Console::Context;

const Console::Command& CommandNamed(const std::string& name);

/// Refuses the line with the usage line of its command's row.
[[noreturn]] void FailUsage(const Words& w) { Fail("usage: " + std::string(CommandNamed(w[0].text).usage)); }

/// Between `least` and `most` words (as NeedForm), refused with the command's whole usage line.
void Need(const Words& w, size_t least, size_t most = SIZE_MAX) {
  if (w.size() < least || w.size() > most) FailUsage(w);
}

eng::Json CommandHelp(const Console::Command& c) { return {{"name", c.name}, {"usage", c.usage}, {"description", c.description}}; }

eng::Json Help(Context&, const Words& w) {
  Need(w, 1, 2);
  if (w.size() == 2) return CommandHelp(CommandNamed(w[1].text));
  eng::Json rows = eng::Json::array();
  for (const Console::Command& c : Console::Commands()) rows.push_back(CommandHelp(c));
  return rows;
}

eng::Json Quit(Context& cx, const Words& w) {
  Need(w, 1, 1);
  cx.quit = true;
  return nullptr;
}

/// `scene load`: a number unless quoted, else a name; frames run until the scene is active.
eng::Json LoadScene(Context& cx, const Console::Word& which) {
  eng::Runtime& rt = cx.host.World();
  int64_t index = -1;
  const std::string& target = which.text;
  if (!which.quoted && !target.empty() && std::isdigit(static_cast<unsigned char>(target[0]))) index = ParseInt(target, "the scene number");
  else index = rt.SceneIndexOf(target);
  if (index < 0 || index >= static_cast<int64_t>(rt.SceneList().size())) Fail("no scene " + target + " in the scene list");
  if (!rt.LoadScene(static_cast<int>(index))) Fail("scene " + target + " could not be loaded");
  if (!cx.host.SettleSceneChange()) Fail("scene " + target + " did not finish loading");
  if (rt.ActiveScene().Index() != index) Fail("scene " + target + " could not be loaded");
  return SceneInfo(rt);
}

eng::Json Scene(Context& cx, const Words& w) {
  Need(w, 2);
  if (w[1].text == "current") {
    NeedForm(w, 2, "scene current", 2);
    return SceneInfo(cx.host.World());
  }
  if (w[1].text != "load") FailUsage(w);
  NeedForm(w, 3, "scene load <number|name>", 3);
  return LoadScene(cx, w[2]);
}

/// The frame count of `step <frames>` or `wait <seconds>` at `fps`; -1 when out of range.
int64_t FramesAsked(const Words& w, double fps, int64_t most) {
  if (w[0].text == "step") return ParseInt(w[1].text, "frames");
  // Range-checked as a double: converting an out-of-range double to an integer is undefined.
  const double f = std::ceil(ParseNumber(w[1].text, "seconds") * fps - 1e-9);
  return f >= 0 && f <= static_cast<double>(most) ? static_cast<int64_t>(f) : -1;
}

/// `step` and `wait`.
eng::Json RunFrames(Context& cx, const Words& w) {
  Need(w, 2, 3);
  const double fps = w.size() > 2 ? ParseNumber(w[2].text, "fps") : 60.0;
  // A frame longer than 1000 s would overflow the clock's ticks once many are run.
  if (fps < 0.001) Fail("fps must be at least 0.001");
  const int64_t frames = FramesAsked(w, fps, kMaxFrames);
  if (frames < 0 || frames > kMaxFrames) Fail("frame count out of range");
  cx.host.Step(static_cast<int>(frames), fps);
  return {{"frames", frames}, {"scene", cx.host.World().ActiveScene().Name()}};
}

eng::Json Find(Context& cx, const Words& w) {
  Need(w, 2, 2);
  const eng::TypeInfo* type = eng::types::Find(w[1].text);
  if (!type) Fail("unknown component type " + w[1].text);
  eng::Json paths = eng::Json::array();
  std::string last;
  for (eng::Component* c : cx.host.World().FindAllOfType(*type, true)) {
    std::string p = c->Owner().Path();
    if (p != last) paths.push_back(p);
    last = p;
  }
  return paths;
}

eng::Json Objects(Context& cx, const Words& w) {
  Need(w, 1, 2);
  eng::Json paths = eng::Json::array();
  if (w.size() < 2) {
    for (eng::SceneObject* r : cx.host.World().Roots()) paths.push_back(r->Path());
  } else {
    for (const auto& c : ObjectAt(cx.host, w[1].text).Children()) paths.push_back(c->Path());
  }
  return paths;
}

eng::Json Active(Context& cx, const Words& w) {
  Need(w, 2, 2);
  return ObjectAt(cx.host, w[1].text).ActiveInHierarchy();
}

eng::Json TextOf(Context& cx, const Words& w) {
  Need(w, 2, 2);
  eng::SceneObject& o = ObjectAt(cx.host, w[1].text);
  auto* t = o.Get<eng::ui::Text>();
  if (!t) Fail(o.Path() + " has no Text");
  return t->text;
}

eng::Json PoseOf(const eng::SceneObject& o) {
  const eng::Vec3 p = o.Position();
  const eng::Quat q = o.Rotation();
  return {{"position", eng::Json::array({p.x, p.y, p.z})}, {"rotation", eng::Json::array({q.x, q.y, q.z, q.w})}};
}

/// A list of `n` finite numbers from a `pose` argument; false when it is anything else.
bool ReadNumbers(const Console::Word& word, size_t n, float* out) {
  const eng::Json j = ArgJson(word);
  if (!j.is_array() || j.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (!j[i].is_number() || !std::isfinite(j[i].get<double>())) return false;
    out[i] = j[i].get<float>();
  }
  return true;
}

/// `pose <path>` reads the world pose; with a position and a rotation it moves the object there.
/// A body the move carries is teleported with it: it keeps its velocity and spin, as it does
/// whenever code moves a body's object.
eng::Json Pose(Context& cx, const Words& w) {
  if (w.size() != 2) Need(w, 4, 4);
  eng::SceneObject& o = ObjectAt(cx.host, w[1].text);
  if (w.size() == 2) return PoseOf(o);
  float p[3], q[4];
  if (!ReadNumbers(w[2], 3, p)) Fail("pose: expected a position [x,y,z], got " + w[2].text);
  if (!ReadNumbers(w[3], 4, q)) Fail("pose: expected a rotation [x,y,z,w], got " + w[3].text);
  const eng::Quat rotation{q[0], q[1], q[2], q[3]};
  // Normalising a very short quaternion would only magnify noise: refuse it rather than guess.
  if (!(rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z + rotation.w * rotation.w > 1e-12f))
    Fail("pose: the rotation [x,y,z,w] must not be all zeros");
  o.SetPosition({p[0], p[1], p[2]});
  o.SetRotation(rotation.Normalized());
  // The physics world reads the move back now rather than at its next step, so the body (and
  // any query) agrees with the answer at once.
  if (eng::PhysicsWorld* physics = eng::PhysicsWorld::Of(cx.host.World())) physics->SyncTransforms();
  return PoseOf(o);
}

eng::Json Click(Context& cx, const Words& w) {
  Need(w, 2, 2);
  eng::SceneObject& o = ObjectAt(cx.host, w[1].text);
  eng::ui::Selectable* s = o.Get<eng::ui::Button>();
  if (!s) s = o.Get<eng::ui::Toggle>();
  if (!s) Fail(o.Path() + " has no button or toggle");
  if (!o.ActiveInHierarchy()) Fail(o.Path() + " is inactive");
  if (!s->IsInteractable()) Fail(o.Path() + " is not interactable");
  if (auto* b = dynamic_cast<eng::ui::Button*>(s)) b->Press();
  else static_cast<eng::ui::Toggle*>(s)->Press();
  return true;
}

/// `input <action> <value> [frames]` holds an action of the controls table at a value for the next
/// frames (1 by default) in place of every device; the frames run with `step` or `wait`. 0 frames
/// lets go. The answer gives the value as held, clamped to the action's range.
eng::Json Input(Context& cx, const Words& w) {
  Need(w, 3, 4);
  const std::optional<eng::Action> action = eng::Controls::Find(w[1].text);
  if (!action) Fail("no action " + w[1].text);
  const double value = ParseNumber(w[2].text, "value");
  const int64_t frames = w.size() > 3 ? ParseInt(w[3].text, "frames") : 1;
  if (frames < 0 || frames > kMaxFrames) Fail("frames must be 0 to " + std::to_string(kMaxFrames));
  eng::Controls& controls = cx.host.World().Single<eng::Controls>();
  controls.Hold(*action, static_cast<float>(value), static_cast<int>(frames));
  const eng::ActionSetup& setup = controls.Setup(*action);
  const float held = std::clamp(static_cast<float>(value), setup.low, setup.high);
  return {{"action", w[1].text}, {"frames", frames}, {"value", frames > 0 ? held : 0.0f}};
}

/// `hash`: the digest of the simulation state as 16 hex digits (64 bits do not fit a JSON number
/// exactly); the same inputs and seed from the same start give the same digest.
eng::Json Hash(Context& cx, const Words& w) {
  Need(w, 1, 1);
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(eng::HashSimulationState(cx.host.World())));
  return std::string(text);
}

/// `get` and `set`.
eng::Json Field(Context& cx, const Words& w) {
  const bool get = w[0].text == "get";
  const size_t n = get ? 4 : 5;
  Need(w, n, n);
  eng::Component& c = ComponentOf(ObjectAt(cx.host, w[1].text), w[2].text);
  const eng::TypeInfo* owner = nullptr;
  const eng::FieldInfo* f = c.Type().FindField(w[3].text, &owner);
  if (!f) Fail(w[2].text + " has no field " + w[3].text);
  void* self = owner->fromObject(&c);
  if (get) return f->write(self);
  std::string err;
  eng::ReadContext ctx{&cx.host.World()};
  if (!f->read(self, ArgJson(w[4]), ctx, err)) Fail(w[2].text + "." + w[3].text + ": " + err);
  return f->write(self);
}

eng::Json Call(Context& cx, const Words& w) {
  Need(w, 4);
  eng::Component& c = ComponentOf(ObjectAt(cx.host, w[1].text), w[2].text);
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
      if (mi.callJson(t->fromObject(&c), args, eng::ReadContext{&cx.host.World()}, result, e)) return result;
      err = e;
    }
  Fail(w[2].text + "." + w[3].text + ": " + err);
}

eng::Json Static(Context& cx, const Words& w) {
  Need(w, 3);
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
    if (op->call(args, eng::ReadContext{&cx.host.World()}, result, e)) return result;
    err = e;
  }
  Fail(w[1].text + "." + w[2].text + ": " + err);
}

eng::Json Clock(Context& cx, const Words& w) {
  Need(w, 2);
  HostClock& clock = cx.host.Clock();
  if (w[1].text == "get") {
    NeedForm(w, 2, "clock get", 2);
    return clock.UtcNowTicks();
  }
  if (w[1].text != "set" && w[1].text != "add") FailUsage(w);
  NeedForm(w, 3, "clock set <ticks> | clock add <ticks>", 3);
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

eng::Json Prefs(Context& cx, const Words& w) {
  std::vector<std::string> rest;
  for (size_t i = 1; i < w.size(); ++i) rest.push_back(w[i].text);
  PrefsResult r = RunPrefsCommand(cx.host.Store(), rest);
  if (!r.ok) Fail(r.error);
  return r.value;
}

eng::Json Log(Context& cx, const Words& w) {
  Need(w, 1, 1);
  eng::Json lines = eng::Json::array();
  for (const eng::LogLine& l : cx.log.Take()) lines.push_back({{"level", eng::LogLevelName(l.level)}, {"message", l.message}});
  return lines;
}

/// `shot <file.png>`: see screen_shot.h for how the picture is made without a window.
eng::Json Shot(Context& cx, const Words& w) {
  Need(w, 2, 2);
  const ScreenShot shot = TakeScreenShot(cx.host, w[1].text);
  if (!shot.error.empty()) Fail("shot: " + shot.error);
  return {{"file", w[1].text}, {"width", shot.width}, {"height", shot.height}};
}

// The table. A new command is one row here and its section in docs/CONSOLE.md.
constexpr Console::Command kCommands[] = {
    {"help", "help [command]", "lists every command with its usage, or the one named", &Help},
    {"scene", "scene load <number|name> | scene current", "loads a scene of the scene list and runs frames until it is active, or names the active one", &Scene},
    {"step", "step <frames> [fps]", "runs that many frames of 1/fps seconds (60 fps by default)", &RunFrames},
    {"wait", "wait <seconds> [fps]", "runs ceil(seconds x fps) frames of 1/fps seconds", &RunFrames},
    {"objects", "objects [path]", "lists the roots, or the children of the object at the path", &Objects},
    {"find", "find <ComponentType>", "lists every object carrying the type, inactive ones included", &Find},
    {"active", "active <path>", "whether the object is active in the hierarchy", &Active},
    {"text", "text <path>", "the text of the object's text widget", &TextOf},
    {"pose", "pose <path> | pose <path> [x,y,z] [x,y,z,w]", "the object's world position and rotation, or moves it there (with its body)", &Pose},
    {"click", "click <path>", "presses the button or toggle there as a pointer click would", &Click},
    {"input", "input <action> <value> [frames]", "holds an action of the controls table at the value for the next frames (1 by default)", &Input},
    {"hash", "hash", "the simulation state's digest: the same after the same inputs and seed", &Hash},
    {"get", "get <path> <ComponentType> <field>", "reads a field of the object's first component of that type", &Field},
    {"set", "set <path> <ComponentType> <field> <json>", "writes the field and answers the value as stored", &Field},
    {"call", "call <path> <ComponentType> <operation> [json args...]", "runs an operation of the component and answers its result", &Call},
    {"static", "static <Class> <operation> [json args...]", "runs a public static operation of the game's core classes", &Static},
    {"clock", "clock get | clock set <ticks> | clock add <ticks>", "reads the game's clock, or sets it so that it moves only with frames", &Clock},
    {"prefs", "prefs get <key> | set <key> int|float|string <value> | delete <key> | dump | clear", "reads and changes the profile store", &Prefs},
    {"log", "log", "the lines logged since the last log", &Log},
    {"shot", "shot <file.png>", "runs one frame and writes the screen at the window's size to a PNG file", &Shot},
    {"quit", "quit", "ends the program", &Quit},
};

const Console::Command& CommandNamed(const std::string& name) {
  for (const Console::Command& c : kCommands)
    if (c.name == name) return c;
  Fail("unknown command " + name);
}

}  // namespace

std::span<const Console::Command> Console::Commands() { return kCommands; }

eng::Json Console::Run(const std::vector<Word>& w) {
  Context context{host_, log_, quit_};
  return CommandNamed(w[0].text).run(context, w);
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
