// Runs the headless driver binary (TAMBREL_HEADLESS) as a child process and
// reads its JSON Lines state back, one StateLine per frame.
//
//   headlessrun::Launch launch = headlessrun::RunDriver({"--frames", "10", "--state", path});
//   std::vector<headlessrun::StateLine> lines = headlessrun::ReadStateLines(path);
//   lines[k]["ShipX"]            // the first value of a field (-999999 when absent)
//   lines[k].values["TurretX"]   // every value of an array field
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace headlessrun {

namespace fs = std::filesystem;

struct Launch {
  int exitCode = -1;
  std::string err;
};

inline std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The whole of a file, as bytes; empty when there is none.
inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Runs the driver from the current folder. setup, when given, is shell text
// run first in the same shell, such as a limit the driver inherits.
inline Launch RunDriver(const std::vector<std::string>& arguments, const std::string& setup = "") {
  std::string command = setup.empty() ? "" : setup + "; ";
  command += Quote(TAMBREL_HEADLESS);
  for (const std::string& argument : arguments) {
    command += ' ';
    command += Quote(argument);
  }
  const fs::path errPath = fs::current_path() / "driver-stderr.txt";
  command += " >/dev/null 2>";
  command += Quote(errPath.string());
  const int status = std::system(command.c_str());
  Launch launch;
  launch.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  launch.err = ReadFile(errPath);
  fs::remove(errPath);
  return launch;
}

// One state line: its fields in order, integers and arrays of integers.
struct StateLine {
  std::vector<std::string> names;
  std::map<std::string, std::vector<long long>> values;
  long long operator[](const std::string& name) const {
    const auto it = values.find(name);
    return it == values.end() || it->second.empty() ? -999999 : it->second[0];
  }
};

inline bool ParseStateLine(const std::string& text, StateLine* line) {
  size_t i = 0;
  auto skip = [&] {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  };
  auto number = [&](long long* value) {
    skip();
    size_t used = 0;
    try {
      *value = std::stoll(text.substr(i), &used);
    } catch (...) {
      return false;
    }
    i += used;
    return true;
  };
  skip();
  if (i >= text.size() || text[i++] != '{') return false;
  for (;;) {
    skip();
    if (i < text.size() && text[i] == '}') return ++i, true;
    if (!line->names.empty()) {
      if (text[i++] != ',') return false;
      skip();
    }
    if (text[i++] != '"') return false;
    const size_t end = text.find('"', i);
    if (end == std::string::npos) return false;
    const std::string name = text.substr(i, end - i);
    i = end + 1;
    skip();
    if (text[i++] != ':') return false;
    skip();
    std::vector<long long> values;
    if (text[i] == '[') {
      ++i;
      skip();
      while (text[i] != ']') {
        long long value;
        if (!number(&value)) return false;
        values.push_back(value);
        skip();
        if (text[i] == ',') ++i;
      }
      ++i;
    } else {
      long long value;
      if (!number(&value)) return false;
      values.push_back(value);
    }
    line->names.push_back(name);
    line->values[name] = values;
  }
}

inline std::vector<StateLine> ReadStateLines(const fs::path& path) {
  std::vector<StateLine> lines;
  std::ifstream in(path);
  std::string text;
  while (std::getline(in, text)) {
    StateLine line;
    EXPECT_TRUE(ParseStateLine(text, &line)) << "not a JSON object of numbers: " << text;
    lines.push_back(line);
  }
  return lines;
}

// A player's game folder for a run without --workdir: copies of the game's
// image/ and sound/, so that a fault that reached into them harms only the
// copies.
inline void CopyGameAssets(const fs::path& to) {
  fs::create_directories(to);
  for (const char* name : {"image", "sound"}) {
    fs::copy(fs::path(TAMBREL_GAME_DIR) / name, to / name, fs::copy_options::recursive);
  }
}

// Every file and folder under folder, each file with a digest of its bytes,
// so that a difference between two listings shows as a line, not as the files.
inline std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    files.push_back(entry.path().string() + " " +
                    (entry.is_regular_file() ? std::to_string(std::hash<std::string>{}(ReadFile(entry.path())))
                                             : std::string("folder")));
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace headlessrun
