// What the end-to-end tests share: the programs under test, files in a
// temporary directory, and the messages the programs print.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "run_program.h"

namespace fs = std::filesystem;

// Made absolute here, while the current directory is the build's: the
// programs run in other directories.
inline const std::string kIconflip = fs::absolute(ICONFLIP).string();
inline const std::string kBitrows = fs::absolute(BITROWS).string();
inline const fs::path kExamples = fs::absolute(EXAMPLES_DIR);
// What runs the target's programs where this machine cannot (an emulator),
// or nothing.
inline const std::vector<std::string> kRunPrefix = {RUN_PREFIX};

inline constexpr std::string_view kNoWay = "No way!";
inline const std::string kNot48x48 = with_text_line_ends("Sorry, this is not a 48x48 XBM\n");
inline const std::string kNot32Bit = with_text_line_ends("Sorry, this is not a 32-bit number\n");

// A name written in UTF-8, as the tests write every name: on Windows it
// stands for the UTF-16 name, elsewhere for these bytes.
inline fs::path utf8_path(std::string_view name) {
  return fs::path(std::u8string(name.begin(), name.end()));
}

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline void write_file(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string repeated(std::string_view item, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += item;
  return text;
}

inline constexpr std::string_view kHeader = "#define icon_width 48\n#define icon_height 48\n";

inline std::string header_then(std::string_view rest) {
  return std::string(kHeader) + std::string(rest);
}

// Runs program with args in dir, as a user would start it.
inline Ran run(const fs::path& dir, const std::string& program,
               const std::vector<std::string>& args, const RunOptions& options = {}) {
  std::vector<std::string> command = kRunPrefix;
  command.push_back(program);
  command.insert(command.end(), args.begin(), args.end());
  return run_program(dir, command, options);
}

// Each test runs in a directory of its own.
class EndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    do {
      dir_ = fs::temp_directory_path() / ("bitmap-tools-" + std::to_string(random()));
    } while (!fs::create_directory(dir_));
  }
  void TearDown() override { fs::remove_all(dir_); }

  Ran iconflip(const std::vector<std::string>& args, const RunOptions& options = {}) {
    return run(dir_, kIconflip, args, options);
  }
  Ran bitrows(const std::vector<std::string>& args, const RunOptions& options = {}) {
    return run(dir_, kBitrows, args, options);
  }
  // A new directory inside the test's, for one case of a table.
  fs::path case_dir() {
    const fs::path dir = dir_ / std::to_string(++cases_);
    fs::create_directory(dir);
    return dir;
  }

  fs::path dir_;
  int cases_ = 0;
};
