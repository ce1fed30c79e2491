// Program entry: options, start-up in its fixed order, the command loop or the command lines
// of the arguments.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "board/bitboard.h"
#include "board/board.h"
#include "book/polyglot.h"
#include "platform/platform.h"
#include "search/state.h"
#include "search/tablebases.h"
#include "search/threads.h"
#include "search/tt.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/input.h"
#include "shell/version.h"
#include "tools/annotate.h"
#include "tools/bench.h"
#include "tools/tbverify.h"

namespace {

const char* const Usage =
    "usage: tavin [-log] [-hash MEGABYTES] [-threads N] [-syzygy PATH] [-book FILE] [bench [DEPTH] | annotate ... | tbverify PATH | COMMAND...]\n"
    "  -log            append everything read and printed to tavin.log\n"
    "  -hash N         hash tables of N megabytes\n"
    "  -threads N      search with N threads\n"
    "  -syzygy PATH    Syzygy tablebases from these folders (joined by " TAVIN_PATH_LIST_SEPARATOR ")\n"
    "  -book FILE      play from this Polyglot opening book (OwnBook on)\n"
    "  bench [DEPTH]   search the bench positions, print the node count and exit\n"
    "  annotate FILE.pgn [--time SECONDS | --depth N] [--from MOVE] [--side white|black|both]\n"
    "                  [--threads N] [--hash MB] [--out FILE]\n"
    "                  annotate the games of the file (tavin annotate --help)\n"
    "  tbverify PATH   compare the tablebase files under these folders with their published\n"
    "                  checksums; exit code 0 when all match\n"
    "  COMMAND...      carry out each argument as a command line, in order, and exit\n"
    "                  (tavin \"setboard FEN\" \"perft 5\"); standard input is not read\n"
    "  --help          this text\n"
    "  --version       the name and version\n"
    "Without commands they are read from standard input; type help for their list.\n";

// A command line that cannot be read: the usage on standard error, and exit code 2.
[[noreturn]] void RefuseArguments(const char* why, const char* argument) {
  fprintf(stderr, "tavin: %s: %s\n%s", why, argument, Usage);
  exit(2);
}

// The number after an option such as -hash; anything else is refused.
int32_t NumberArgument(int argc, char** argv, int& i) {
  // The index is the caller's own, taken by reference, so the number is consumed along with its
  // option: with -hash at index 1, i comes back as 2 and the loop in main goes on at 3.
  if (i + 1 >= argc) RefuseArguments("a number must follow", argv[i]);
  const char* text = argv[++i];
  char* end = nullptr;
  const long value = strtol(text, &end, 10);
  // The first test catches text with no digits, the second anything left after them, so 64MB is
  // refused as a whole and not read as 64.
  if (end == text || *end != '\0') RefuseArguments("not a number", text);
  // Where long has 64 bits, 3000000000 becomes 2147483647 here; where it has 32, strtol has
  // already stopped at the same limit.
  return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : int32_t(value);
}

}  // namespace

int main(int argc, char** argv) {
  int hashMegabytes = 0;
  int threads = 0;
  // Tells -threads 0 from no option at all. The hash size has no such flag, so -hash 0 acts as if
  // it were absent.
  bool threadsGiven = false;
  bool log = false;
  const char* syzygyPath = nullptr;
  const char* bookFile = nullptr;
  // The arguments after the options: "bench [DEPTH]", or command lines.
  int firstCommand = argc;
  // Options end at the first argument without a leading dash, and everything from there on belongs
  // to the command. A repeated option keeps its last value.
  for (int i = 1; i < argc; i++) {
    const char* argument = argv[i];
    if (strcmp(argument, "--help") == 0) {
      Emit(Usage);
      return 0;
    }
    if (strcmp(argument, "--version") == 0) {
      EmitF("%s (%s)\n", EngineName, EngineDate);
      return 0;
    }
    if (strcmp(argument, "-log") == 0) {
      log = true;
    } else if (strcmp(argument, "-hash") == 0) {
      hashMegabytes = NumberArgument(argc, argv, i);
    } else if (strcmp(argument, "-threads") == 0) {
      threads = NumberArgument(argc, argv, i);
      threadsGiven = true;
    } else if (strcmp(argument, "-syzygy") == 0) {
      if (i + 1 >= argc) RefuseArguments("a path must follow", argument);
      syzygyPath = argv[++i];
    } else if (strcmp(argument, "-book") == 0) {
      if (i + 1 >= argc) RefuseArguments("a file must follow", argument);
      bookFile = argv[++i];
    } else if (argument[0] == '-') {
      RefuseArguments("unknown option", argument);
    } else {
      // An empty argument lands here too, since its first character is the terminator and not a
      // dash.
      firstCommand = i;
      break;
    }
  }
  // The first command word, without blanks around it (" bench" is bench).
  const std::string firstWord = firstCommand < argc ? CommandText(argv[firstCommand]) : "";
  // The annotation writes games to standard output: no banner before them.
  if (firstWord == "annotate") {
    if (log) OpenLog();
    // Passes on just the arguments after the word: for "tavin -hash 64 annotate g.pgn", argc is 5
    // and firstCommand 3, which leaves one argument, g.pgn. A thread count of 0 means none was
    // given, so a given one is raised to at least 1.
    const int code = AnnotateFromArguments(argc - firstCommand - 1, argv + firstCommand + 1, hashMegabytes,
                                           threadsGiven ? std::max(threads, 1) : 0, syzygyPath);
    CloseLog();
    return code;
  }
  // tbverify prints only its findings, and its exit status tells whether every file matched.
  if (firstWord == "tbverify") {
    if (firstCommand + 2 != argc) RefuseArguments("tbverify takes one path", argv[firstCommand]);
    return VerifyTables(argv[firstCommand + 1]);
  }
  const bool bench = firstWord == "bench";
  int benchDepth = 0;
  if (bench && firstCommand + 1 < argc) {
    // A copy, because NumberArgument moves it: it starts on bench itself and ends on the depth. In
    // "bench 5 6" it stops at 5, and the 6 behind it is refused.
    int next = firstCommand;
    benchDepth = int(std::clamp(NumberArgument(argc, argv, next), 0, int(LastDepth)));
    if (next + 1 < argc) RefuseArguments("bench takes one depth, not", argv[next + 1]);
  }
  // Opened before the banner and after the checks of the arguments, so a refused command line
  // never gets this far.
  if (log) OpenLog();
  SetHighlight(true);
  EmitF("\n%s (%s)\n\n", EngineName, EngineDate);
  SetHighlight(false);

  InitConsoleInput();
  // Command lines from the arguments speak as at the console, whatever standard input is.
  const bool commands = firstCommand < argc && !bench;
  if (commands) {
    // Set after InitConsoleInput, so that this value is the one that stands.
    UciMode = 0;
    IgnoreStandardInput();
  }
  InitTables();
  InitHashKeys();
  AllocHashTables();
  // Zero keeps the tables as AllocHashTables made them.
  if (hashMegabytes != 0) {
    Emit("resize hash:\n");
    ResizeHashTables(hashMegabytes);
  }
  if (threadsGiven) SetThreadsOption(threads);
  if (syzygyPath != nullptr) SetSyzygyPath(syzygyPath);
  if (bookFile != nullptr) {
    SetBookFile(bookFile);
    SetOwnBook(1);
  }
  Emit("\n");
  // The options have been applied by now, so the bench runs under them; a depth of 0 stands for
  // none given.
  if (bench) {
    RunBench(benchDepth);
    CloseLog();
    return 0;
  }
  SetInitialPosition(GameBoard);

  if (commands) {
    for (int i = firstCommand; i < argc; i++) {
      const std::string line = CommandText(argv[i]);
      // A blank argument is skipped and does not end the run.
      if (line.empty()) continue;
      // A false result drops the remaining arguments, but the log is still closed and the exit
      // code is still 0.
      if (!HandleLine(line.c_str())) break;
    }
  } else {
    CommandLoop();
  }
  CloseLog();
  return 0;
}
