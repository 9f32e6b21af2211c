/*
 * Turns the headless driver's command line into Options, checking each value and making every path
 * absolute. It also builds the usage text, including a table of pad bits, and reads pad scripts.
 * ParseArguments reads all options first and only then runs CheckOutputsCanBeMade, so a limit is
 * checked no matter where --frames stands on the line. ReadPadScript reads only as many words as
 * LastFrame says the parsed options let the run play. Every refusal goes through Fail, which
 * prints the usage and exits with kBadArguments.
 */
#include "tools/headless/options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "game/datafile.h"
#include "platform/headless.h"
#include "platform/kit.h"

namespace {

namespace fs = std::filesystem;

// The most pad-script words read, when the run may last longer: 24 hours
// of frames, 20 MB a pad. A run of that length is no test, and a longer
// script is refused rather than cut.
constexpr long kMaxPadWords = 24L * 3600 * 60;

// Formats with a 0x prefix; 16 bytes hold the longest 32-bit value, 0xffffffff, with its
// terminator.
std::string Hex(uint32_t bits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", bits);
  return text;
}

// The pad-script bits, their keys and buttons and what they do, from the
// kit's own names for them.
std::string PadTable() {
  // bits and does are std::string because some cells are built with Hex or joined at run time; key
  // and button are always literals.
  struct Row {
    std::string bits;
    const char* key;
    const char* button;
    std::string does;
  };
  // A row whose bits cell is empty carries on the row above, such as the second line of what back
  // does.
  const Row rows[] = {
      {Hex(kPadDown), "down, keypad 2", "down", "ship down; console: raise the row's value"},
      {Hex(kPadLeft), "left, keypad 4", "left", "ship left; menu, console: cursor left"},
      {Hex(kPadRight), "right, keypad 6", "right", "ship right; menu, console: cursor right"},
      {Hex(kPadUp), "up, keypad 8", "up", "ship up; console: lower the row's value"},
      {Hex(kPadA), "Z", "A (0)", "menu: confirm"},
      {Hex(kPadB), "X", "B (1)", "bomb; console: apply the row; menu: confirm"},
      {Hex(kPadC), "C", "X (2)", "fire, held; menu: confirm"},
      {Hex(kPadButton3), "A", "Y (3)", "nothing"},
      {Hex(kPadButton4) + ".." + Hex(kPadButton7), "S, D, Q, W", "shoulders,", "nothing"},
      {"", "", "triggers (4-7)", ""},
      {Hex(kPadBack), "(Escape quits)", "back (8)", "title: open the menu; menu: confirm;"},
      {"", "", "", "result: back to the title; end music_lp"},
      {Hex(kPadStart), "Space", "start (9)", "the same as " + Hex(kPadBack)},
  };
  // The header's column starts match the 12, 15 and 16 character widths in the row format below.
  std::string table = "  bit          key             joypad button    what it does\n";
  char line[160];
  for (const Row& row : rows) {
    // snprintf cuts a row longer than 159 characters instead of writing past line.
    std::snprintf(line, sizeof line, "  %-12s %-15s %-16s %s\n", row.bits.c_str(), row.key, row.button,
                  row.does.c_str());
    std::string text = line;
    // Rows that continue a cell above end in the padding of empty cells.
    const size_t end = text.find_last_not_of(" \n");
    // Trims the padding that empty trailing cells leave: the triggers row would otherwise end in
    // two spaces before its newline.
    table += text.substr(0, end + 1) + "\n";
  }
  return table;
}

// Built once in a function-local static on the first call, PadTable included; later calls return
// the same string.
const std::string& Usage() {
  static const std::string usage =
      "usage: tambrel-headless [options]\n"
      "  --workdir DIR          play in DIR: its pictures, sounds and data files, which the\n"
      "                         game may write. Without it the game folder is found as the\n"
      "                         game finds it (the current folder when it holds image/ and\n"
      "                         sound/, else the folder game beside this program), and the\n"
      "                         run plays in a private folder of its own that reads that\n"
      "                         folder's pictures and sounds and a copy of its data files,\n"
      "                         removed at the end: nothing is written into the game folder.\n"
      "                         SIGINT, SIGTERM or SIGHUP removes it too, and then ends the\n"
      "                         driver as that signal does\n"
      "  --frames N             close the window after N frames\n"
      "  --pad1 FILE            pad 1's states (its first joypad): one little-endian 32-bit\n"
      "                         word per frame, frame k holding word k-1; after the end of\n"
      "                         the file nothing is held\n"
      "  --pad2 FILE            the second joypad's states, same format\n"
      "  --escape-at K          hold Escape in frame K, which ends the run there\n"
      "  --close-at K           close the window in frame K\n"
      "  --seed S               seed the kit's random numbers and the clock seed\n"
      "  --state FILE           write one JSON object per frame (JSON Lines)\n"
      "  --screenshot K:FILE    save the picture of frame K as PNG (repeatable; with\n"
      "                         --frames N, K is at most N)\n"
      "  --audio FILE           save the mixed sound of the run as WAV, written as it is\n"
      "                         mixed; a WAV holds at most " +
      std::to_string(headless::kWavMaxRunFrames) +
      " frames (6 h 45 min), so\n"
      "                         a longer --frames is refused and a run without --frames that\n"
      "                         outlasts it loses the file\n"
      "Relative paths are taken from the folder the driver was started in. Every\n"
      "output is opened before the first frame, in the folder the run plays in, and\n"
      "two that open one file (the same path, a link to it, another name of it,\n"
      "/dev/stdout twice) are refused before anything is written; a device such as\n"
      "/dev/null may be named more than once. Refused too: an output that names a\n"
      "standard stream closed when the driver started, and one that is a file of\n"
      "the game's own in the folder it plays in (hiscore.dat, replay.dat,\n"
      "battle.dat, and what image/ and sound/ hold). A pad script is read only as\n"
      "far as the run can play it: N words with --frames N (or before --escape-at or\n"
      "--close-at), and never more than " +
      std::to_string(kMaxPadWords) +
      " words (24 hours of frames); a\n"
      "longer script that the run might reach is refused.\n"
      "\n"
      "The bits of a pad-script word (a key gives the same bit on pad 1):\n" +
      PadTable() +
      "\n"
      "Exit code: the game's (0, or 255 when the kit cannot start), 2 for bad\n"
      "arguments or a run that cannot be set up (nothing is played), 3 when the game\n"
      "ended with 0 but an output (state, screenshot, sound) could not be opened,\n"
      "written in full or closed, or the run ended before a screenshot's frame. A\n"
      "lost output is named on stderr and the run goes on. A screenshot or sound\n"
      "file cut short is removed when the name given is that very regular file, and\n"
      "left otherwise (a link, a device), as the message says; the state file keeps\n"
      "what was written before the failure, which may end in a cut line.\n";
  return usage;
}

// The empty check is needed because strtoll leaves end at text, so "" would pass as 0. errno is
// cleared so that an overflow's ERANGE can be told apart. Trailing text fails, so "12x" stops at
// 'x'; strtoll still skips leading spaces.
bool ParseLong(const char* text, long min, long max, long* value) {
  if (*text == '\0') return false;
  char* end = nullptr;
  errno = 0;
  const long long parsed = std::strtoll(text, &end, 10);
  if (errno != 0 || *end != '\0' || parsed < min || parsed > max) return false;
  *value = static_cast<long>(parsed);
  return true;
}

// Zero is refused because escapeAt and closeAt use 0 to mean unset, which LastFrame relies on.
long FrameArgument(const char* option, const char* text) {
  long value = 0;
  if (!ParseLong(text, 1, 1L << 40, &value)) {
    Fail(std::string(option) + " needs a frame number of 1 or more, not '" + text + "'");
  }
  return value;
}

// Paths given on the command line are taken from where the driver was
// started, not from the folder the game plays in. A relative one cannot be
// when that folder has no name (deleted since), and must not then be taken
// from wherever the driver goes next.
std::string Absolute(const std::string& path) {
  // The error_code overload reports failure, such as the current folder being gone, instead of
  // throwing.
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  if (error) {
    Fail("cannot tell where " + path + " is: the folder the driver was started in has no name (" +
         error.message() + ")");
  }
  return absolute.string();
}

// The last frame the run can play: it ends after --frames, and in the frame
// of --escape-at or --close-at. -1 when nothing ends it in advance.
long LastFrame(const Options& options) {
  // The run ends in the frame of --escape-at or --close-at, so the frame before it is the last one
  // played. For example, --frames 100 --close-at 50 gives 49, and --escape-at 200 changes nothing
  // because 199 is later than 49. Without --frames, --escape-at 10 alone gives 9.
  long last = options.frames;
  for (long end : {options.escapeAt, options.closeAt}) {
    if (end > 0 && (last < 0 || end - 1 < last)) last = end - 1;
  }
  return last;
}

// Runs only when --frames is given; otherwise the run's length is unknown. A screenshot at frame N
// itself is allowed.
void CheckOutputsCanBeMade(const Options& options) {
  if (options.frames < 0) return;
  for (const NamedOutput& output : NamedOutputs(options)) {
    if (output.kind == OutputKind::kScreenshot && output.frame > options.frames) {
      Fail(output.name + " lies past --frames " + std::to_string(options.frames));
    }
  }
  if (!options.audioPath.empty() && options.frames > headless::kWavMaxRunFrames) {
    Fail("--audio cannot hold " + std::to_string(options.frames) + " frames: a WAV file holds at most " +
         std::to_string(headless::kWavMaxRunFrames));
  }
}

}  // namespace

// Every argument or setup problem ends here with exit code 2, after the message and the full
// usage.
void Fail(const std::string& message) {
  std::fprintf(stderr, "tambrel-headless: %s\n%s", message.c_str(), Usage().c_str());
  std::exit(kBadArguments);
}

// A repeated option overwrites the earlier value, except --screenshot, which adds one more each
// time.
Options ParseArguments(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    // Exits with 0 at once, so arguments after it are never checked; bad ones before it have
    // already failed.
    if (option == "--help" || option == "-h") {
      std::fputs(Usage().c_str(), stdout);
      std::exit(0);
    }
    // Taken only once the option is known, so that an unknown option last
    // on the line is reported as unknown.
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) Fail("missing value after " + option);
      return argv[++i];
    };
    if (option == "--workdir") {
      options.workdir = value();
    } else if (option == "--frames") {
      const char* count = value();
      // Unlike frame numbers, a count of 0 is allowed.
      if (!ParseLong(count, 0, 1L << 40, &options.frames)) {
        Fail(std::string("--frames needs a count of 0 or more, not '") + count + "'");
      }
    } else if (option == "--pad1") {
      options.pad1Path = Absolute(value());
    } else if (option == "--pad2") {
      options.pad2Path = Absolute(value());
    } else if (option == "--escape-at") {
      options.escapeAt = FrameArgument("--escape-at", value());
    } else if (option == "--close-at") {
      options.closeAt = FrameArgument("--close-at", value());
    } else if (option == "--seed") {
      const char* text = value();
      long seed = 0;
      if (!ParseLong(text, 0, UINT32_MAX, &seed)) {
        Fail(std::string("--seed needs a number from 0 to 4294967295, not '") + text + "'");
      }
      options.seeded = true;
      options.seed = static_cast<uint32_t>(seed);
    } else if (option == "--state") {
      options.statePath = Absolute(value());
    } else if (option == "--screenshot") {
      const char* shot = value();
      // The first colon splits the text, so "30:/a:b.png" takes frame 30 and path "/a:b.png", and
      // ":x.png" fails as an empty frame number.
      const char* colon = std::strchr(shot, ':');
      if (!colon || colon[1] == '\0') Fail(std::string("--screenshot needs K:FILE, not '") + shot + "'");
      const std::string frame(shot, colon);
      options.screenshots.push_back(
          {FrameArgument("--screenshot", frame.c_str()), Absolute(colon + 1)});
    } else if (option == "--audio") {
      options.audioPath = Absolute(value());
    } else {
      Fail("unknown option " + option);
    }
  }
  // Done after the loop so it sees the final --frames, whatever the order of the options.
  CheckOutputsCanBeMade(options);
  return options;
}

// The order here, state then sound then screenshots, is the order the header promises for opening.
std::vector<NamedOutput> NamedOutputs(const Options& options) {
  std::vector<NamedOutput> outputs;
  if (!options.statePath.empty()) {
    outputs.push_back({OutputKind::kState, 0, options.statePath, "--state " + options.statePath});
  }
  if (!options.audioPath.empty()) {
    outputs.push_back({OutputKind::kSound, 0, options.audioPath, "--audio " + options.audioPath});
  }
  for (const Screenshot& shot : options.screenshots) {
    outputs.push_back({OutputKind::kScreenshot, shot.frame, shot.path,
                       "--screenshot " + std::to_string(shot.frame) + ":" + shot.path});
  }
  return outputs;
}

std::vector<uint32_t> ReadPadScript(const std::string& path, const Options& options) {
  std::vector<uint32_t> words;
  if (path.empty()) return words;
  std::error_code error;
  // Only the size is read at this point; the words are read later, once the length is known.
  const auto bytes = fs::file_size(path, error);
  if (error) Fail("cannot read pad file " + path + ": " + error.message());
  const long last = LastFrame(options);
  // Leftover bytes that do not fill a word are dropped, so a 10-byte file holds 2 words.
  const uint64_t held = bytes / 4;
  // A file is refused only when the run has no known last frame, or one past the cap, and the file
  // also holds more than the cap. With --frames 100, a huge file is fine because only 100 words
  // are read.
  if ((last < 0 || last > kMaxPadWords) && held > static_cast<uint64_t>(kMaxPadWords)) {
    Fail("pad file " + path + " holds " + std::to_string(held) + " words, more than the " +
         std::to_string(kMaxPadWords) + " a run reads; give --frames to play only its start");
  }
  const uint64_t usable = last < 0 ? held : std::min<uint64_t>(held, static_cast<uint64_t>(last));
  // An empty file, or a last frame of 0 as with --frames 0, needs no read at all.
  if (usable == 0) return words;
  words.resize(static_cast<size_t>(usable));
  const long read = ReadWordFile(path.c_str(), words.data(), words.size());
  // A negative count from ReadWordFile counts as a failed read.
  if (read < 0) Fail("cannot read pad file " + path);
  // The file may have shrunk since its size was taken.
  words.resize(static_cast<size_t>(read));
  return words;
}
