// Every program's GLSL compiles as OpenGL ES 3.00 (phones) and as 3.30 core (desktop) under the
// reference compiler, so a shader change cannot break the phone build unnoticed.
#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/render.h"

namespace rendertest {
namespace {

// Writes each shader stage to a file and runs glslangValidator on it, once per GLSL dialect. SetUp
// stops a case early if the tool is absent; otherwise the exit status decides and the captured
// output explains a failure.
struct Result {
  int status;
  std::string output;
};

// Standard error is merged into the output. The status is pclose's raw wait status, so only 0
// means success, and it stays -1 when the pipe cannot be opened.
Result RunCommand(const std::string& command) {
  Result r{-1, ""};
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  std::array<char, 512> buf{};
  while (fgets(buf.data(), buf.size(), p)) r.output += buf.data();
  r.status = pclose(p);
  return r;
}

class ShaderCompile : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override {
    if (RunCommand("command -v glslangValidator").status != 0)
      GTEST_FAIL() << "glslangValidator is missing: scripts/setup.sh installs glslang-tools";
    // Each dialect has its own folder, so the two cases can run side by side without overwriting
    // files of the same name.
    dir_ = std::filesystem::path(ZEV_TEST_BINARY_DIR) / "test-tmp" / (GetParam() ? "glsl-es" : "glsl-core");
    std::filesystem::create_directories(dir_);
  }
  std::filesystem::path dir_;
};

TEST_P(ShaderCompile, EveryProgramCompiles) {
  const bool es = GetParam();
  const std::vector<eng::ShaderSource> sources = eng::AllShaderSources(es);
  // An empty list would otherwise pass without compiling anything.
  ASSERT_GE(sources.size(), 10u);
  for (const eng::ShaderSource& s : sources) {
    EXPECT_EQ(s.vertex.rfind(es ? "#version 300 es\n" : "#version 330 core\n", 0), 0u) << s.program;
    for (const auto& [text, ext] : {std::pair{&s.vertex, ".vert"}, std::pair{&s.fragment, ".frag"}}) {
      // The path goes to the shell unquoted, so "A b/c" becomes "A_b_c".
      std::string name = s.program;  // a per-draw version's name holds spaces and a slash
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') c = '_';
      const std::filesystem::path file = dir_ / (name + ext);
      // The temporary stream closes at the end of this statement, so the text is on disk before
      // the compiler reads it.
      std::ofstream(file) << *text;
      const Result r = RunCommand("glslangValidator " + file.string());
      EXPECT_EQ(r.status, 0) << file << "\n" << r.output;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Dialects, ShaderCompile, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Es300" : "Core330"; });

}  // namespace
}  // namespace rendertest
