// Game annotation through the real binary: the judgement of a known blunder, games that read back
// (also by pgn-extract), broken games, bad arguments, the progress line, the interruption and the
// console command.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "board/bitboard.h"
#include "board/board.h"
#include "board/move.h"
#include "shell/version.h"
#include "tests/build_paths.h"
#include "tests/shell/engine_process.h"
#include "tests/temp_folder.h"
#include "tools/pgn.h"

namespace {

const std::string GamesFile = std::string(TAVIN_TEST_DATA) + "/annotate_games.pgn";
constexpr const char* PgnExtract = "/usr/games/pgn-extract";

struct Finished {
  int code = -1;
  std::string out, err;
};

// The engine run with the arguments, standard output and standard error read apart; standard
// error on a pseudo-terminal when asked.
class Annotation {
 public:
  Annotation(const std::vector<std::string>& args, bool terminal = false) {
    int out[2];
    if (pipe(out) != 0) return;
    int err[2] = {-1, -1};
    if (terminal ? openpty(&err[0], &err[1], nullptr, nullptr, nullptr) != 0 : pipe(err) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      const int nothing = open("/dev/null", O_RDONLY);
      dup2(nothing, 0);
      dup2(out[1], 1);
      dup2(err[1], 2);
      close(out[0]);
      close(err[0]);
      const char* engine = getenv("TAVIN_ENGINE");  // as EngineProcess takes it
      std::vector<std::string> argv{engine != nullptr && *engine != '\0' ? engine : TAVIN_BINARY};
      argv.insert(argv.end(), args.begin(), args.end());
      std::vector<char*> pointers;
      for (std::string& arg : argv) pointers.push_back(arg.data());
      pointers.push_back(nullptr);
      execv(pointers[0], pointers.data());
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~Annotation() {
    if (pid_ > 0 && !done_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
  }

  // Reads until standard error holds the text (or the time runs out); true when it does.
  bool WaitForError(const std::string& text, int timeoutMs = 20000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (result_.err.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline)
      if (!ReadSome(50) && out_ < 0 && err_ < 0) break;
    return result_.err.find(text) != std::string::npos;
  }
  void Interrupt() { kill(pid_, SIGINT); }
  // As "| head" does once it has read enough.
  void CloseOutput() {
    close(out_);
    out_ = -1;
  }

  Finished Finish(int timeoutMs = 60000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while ((out_ >= 0 || err_ >= 0) && std::chrono::steady_clock::now() < deadline) ReadSome(50);
    int status = 0;
    if (waitpid(pid_, &status, out_ < 0 && err_ < 0 ? 0 : WNOHANG) == pid_) {
      done_ = true;
      result_.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return result_;
  }

 private:
  // A pseudo-terminal whose other end has closed reads as an error: the end, as for a pipe.
  bool ReadSome(int timeoutMs) {
    pollfd requests[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (poll(requests, 2, timeoutMs) <= 0) return false;
    int* fds[2] = {&out_, &err_};
    std::string* texts[2] = {&result_.out, &result_.err};
    for (int i = 0; i < 2; i++) {
      if (*fds[i] < 0 || requests[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t n = read(*fds[i], buffer, sizeof buffer);
      if (n > 0) {
        texts[i]->append(buffer, size_t(n));
      } else {
        close(*fds[i]);
        *fds[i] = -1;
      }
    }
    return true;
  }

  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
  bool done_ = false;
  Finished result_;
};

Finished Annotate(const std::vector<std::string>& args, bool terminal = false) {
  std::vector<std::string> words{"annotate"};
  words.insert(words.end(), args.begin(), args.end());
  return Annotation(words, terminal).Finish();
}

class AnnotateTest : public TempFolderTest {
 protected:
  static void SetUpTestSuite() {
    InitTables();
    InitHashKeys();
  }
  static std::string Read(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
};

std::string Moves(const PgnGame& game) {
  std::string moves;
  for (const PgnItem& item : game.items) {
    char text[MoveTextSize];
    if (item.kind == PgnMove) moves += std::string(MoveToText(item.move, text)) + " ";
  }
  return moves;
}

// The moves of the main lines judged: those with an [%eval] comment after them.
int Judged(const std::string& pgn) {
  int count = 0;
  for (const PgnGame& game : ReadPgn(pgn))
    for (const PgnItem& item : game.items) count += item.kind == PgnComment && item.text.rfind("[%eval ", 0) == 0;
  return count;
}

int Count(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) count++;
  return count;
}

// The scholar's mate: 3... Nf6 lets 4. Qxf7 mate, and the engine shows how to keep f7.
TEST_F(AnnotateTest, ABlunderIsMarkedWithTheLineThatRefutesIt) {
  const Finished run = Annotate({GamesFile, "--depth", "5"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string first = run.out.substr(0, run.out.find("\n\n[Event"));
  EXPECT_NE(first.find("[Event \"Scholar's mate\"]\n"), std::string::npos) << first;
  EXPECT_NE(first.find(std::string("[Annotator \"") + EngineName + ", depth 5\"]\n"), std::string::npos);
  EXPECT_TRUE(std::regex_search(first, std::regex(R"(3\.\.\. Nf6 \$4 \{\[%eval #1\]\}\s+\(3\.\.\. (g6|Qe7|Qf6) )"
                                                  R"(\{\[%eval -?0\.\d\d\]\} 4\. )")))
      << first;
  EXPECT_NE(first.find("4. Qxf7# {[%eval #0]} 1-0"), std::string::npos) << first;
  // nothing else in this game is a mistake
  EXPECT_EQ(Count(first, "$"), 1) << first;
  EXPECT_EQ(Judged(first), 7) << first;
  // the same run gives the same text
  EXPECT_EQ(Annotate({GamesFile, "--depth", "5"}).out, run.out);
}

// Read back, the annotated games are the games read: every tag (and the annotator's), every
// move, comment and variation of the input, in their order.
TEST_F(AnnotateTest, AnnotatedGamesReadBackAsTheGamesRead) {
  const Finished run = Annotate({GamesFile, "--depth", "3"});
  ASSERT_EQ(run.code, 0) << run.err;
  const std::vector<PgnGame> before = ReadPgn(Read(GamesFile));
  const std::vector<PgnGame> after = ReadPgn(run.out);
  ASSERT_EQ(before.size(), 3u);
  ASSERT_EQ(after.size(), before.size()) << run.out;
  for (size_t g = 0; g < before.size(); g++) {
    SCOPED_TRACE(g);
    EXPECT_EQ(after[g].error, "");
    EXPECT_EQ(Moves(after[g]), Moves(before[g]));
    EXPECT_EQ(after[g].result, before[g].result);
    ASSERT_EQ(after[g].tags.size(), before[g].tags.size() + 1);
    for (size_t t = 0; t < before[g].tags.size(); t++) {
      EXPECT_EQ(after[g].tags[t].name, before[g].tags[t].name);
      EXPECT_EQ(after[g].tags[t].value, before[g].tags[t].value);
    }
    EXPECT_EQ(after[g].tags.back().name, "Annotator");
    // the input's own items come back in their order among the engine's
    size_t at = 0;
    for (const PgnItem& item : before[g].items) {
      while (at < after[g].items.size() &&
             !(after[g].items[at].kind == item.kind && after[g].items[at].text == item.text &&
               after[g].items[at].nag == item.nag && after[g].items[at].move == item.move))
        at++;
      EXPECT_LT(at, after[g].items.size()) << "lost: " << item.text << item.nag;
    }
  }
  EXPECT_EQ(Judged(run.out), 7 + 41 + 7);
}

// Debian's pgn-extract reads the annotated games without a complaint, and finds the moves of the
// input in them.
TEST_F(AnnotateTest, PgnExtractReadsTheAnnotatedGames) {
  if (access(PgnExtract, X_OK) != 0) GTEST_SKIP() << "pgn-extract is not installed";
  const std::string out = (dir_ / "out.pgn").string();
  ASSERT_EQ(Annotate({GamesFile, "--depth", "3", "--out", out}).code, 0);
  const auto extract = [&](const std::string& options, const std::string& file) {
    const std::string command = std::string(PgnExtract) + " " + options + " " + file + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string text;
    char buffer[4096];
    size_t read;
    while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, read);
    pclose(pipe);
    return text;
  };
  EXPECT_EQ(extract("-s -r", out), "");
  const std::string moves = extract("-s -C -N -V --notags -Wlalg -w 10000", GamesFile);
  EXPECT_EQ(Count(moves, "\n\n"), 3) << moves;
  EXPECT_EQ(extract("-s -C -N -V --notags -Wlalg -w 10000", out), moves);
}

// A game that stops reading is annotated up to there and keeps the rest as a comment; the
// others are annotated whole, and the exit code says that a game had an error.
TEST_F(AnnotateTest, ABrokenGameIsAnnotatedToItsErrorAndTheOthersGoOn) {
  const std::string file = Write("broken.pgn",
                                 "[Event \"one\"]\n\n1. e4 e5 *\n\n[Event \"two\"]\n\n1. d4 d5\n2. Ke3 {no} Nf6 0-1\n\n"
                                 "[Event \"three\"]\n\n1. c4 {open\n\n[Event \"four\"]\n\n1. Nf3 *\n");
  const Finished run = Annotate({file, "--depth", "2"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "tavin: " + file + ": game 2, line 8: an illegal move: Ke3\n" + "tavin: " + file +
                         ": game 3, line 12: a comment that is not closed\n");
  const std::vector<PgnGame> games = ReadPgn(run.out);
  ASSERT_EQ(games.size(), 4u) << run.out;
  EXPECT_EQ(Moves(games[1]), "d2d4 d7d5 ");
  EXPECT_NE(run.out.find("1... d5 {[%eval "), std::string::npos);
  EXPECT_NE(run.out.find("]} {2. Ke3 {no} { Nf6} 0-1"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("]} {{open} *"), std::string::npos) << run.out;
  EXPECT_EQ(Moves(games[3]), "g1f3 ");
  EXPECT_EQ(Judged(run.out), 2 + 2 + 1 + 1);
}

// Two games of a lichess study: one from a set-up position ([Variant "From Position"]), one whose
// FEN keeps castling rights that no rook can use. Both are annotated; the dropped rights are
// noted on standard error, naming the game.
TEST_F(AnnotateTest, LichessStudyGamesAreAnnotated) {
  const std::string file = Write("study.pgn",
                                 "[Event \"Study: Chapter 1\"]\n[Result \"*\"]\n[Variant \"From Position\"]\n"
                                 "[FEN \"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3\"]\n[SetUp \"1\"]\n\n"
                                 "3. Bb5 a6 4. Ba4 Nf6 *\n\n"
                                 "[Event \"Study: Chapter 2\"]\n[Result \"*\"]\n[Variant \"Standard\"]\n"
                                 "[FEN \"1rr3k1/p3ppbp/3pbnp1/7P/qP1BP1P1/5P2/1PPQ4/1NKR1B1R b Kq - 0 1\"]\n[SetUp \"1\"]\n\n"
                                 "1... Qa6 2. Qe3 Nd7 *\n");
  const Finished run = Annotate({file, "--depth", "2"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err, "tavin: " + file + ": game 2: castling 'Kq' of the FEN tag, which no rook can use, dropped\n");
  const std::vector<PgnGame> games = ReadPgn(run.out);
  ASSERT_EQ(games.size(), 2u) << run.out;
  EXPECT_EQ(Moves(games[0]), "f1b5 a7a6 b5a4 g8f6 ");
  EXPECT_EQ(Moves(games[1]), "a4a6 d2e3 f6d7 ");
  EXPECT_EQ(Judged(run.out), 4 + 3);
  EXPECT_NE(run.out.find("[FEN \"1rr3k1/p3ppbp/3pbnp1/7P/qP1BP1P1/5P2/1PPQ4/1NKR1B1R b Kq - 0 1\"]"), std::string::npos);
}

// Arguments and files that cannot be used: one line and the usage, exit code 2, nothing written
// and an old output file left as it was.
TEST_F(AnnotateTest, BadArgumentsAndFilesWriteNothing) {
  const std::string games = Write("games.pgn", "1. e4 e5 *\n");
  const std::string empty = Write("empty.pgn", "\n% nothing\n");
  const std::string out = Write("old.pgn", "old text\n");
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{}, "a PGN file must be given"},
      {{(dir_ / "missing.pgn").string()}, "cannot read"},
      {{dir_.string()}, "cannot read"},
      {{empty}, "no game in"},
      {{games, "--depth", "0"}, "--depth needs a depth from 1 to"},
      {{games, "--depth", "x"}, "--depth needs"},
      {{games, "--time", "-1"}, "--time needs seconds above 0"},
      {{games, "--time", "nan"}, "--time needs"},
      {{games, "--time", "1", "--depth", "3"}, "either a time or a depth"},
      {{games, "--side", "red"}, "--side needs white, black or both"},
      {{games, "--from", "0"}, "--from needs"},
      {{games, "--threads", "0"}, "--threads needs"},
      {{games, "--hash", "2000000"}, "--hash needs"},
      {{games, "--frobnicate"}, "unknown option: --frobnicate"},
      {{games, "--depth"}, "--depth needs a value"},
      {{games, games}, "an argument too many"},
      {{games, "--out", (dir_ / "no" / "such.pgn").string()}, "cannot write"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    if (std::string(c.message) != "cannot write") args.insert(args.begin(), {"--out", out});
    const Finished run = Annotate(args);
    SCOPED_TRACE(c.message);
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("tavin: annotate: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // What cannot start shows how to start it; output that cannot be written needs no usage.
    const bool usage = std::string(c.message) != "cannot write";
    EXPECT_EQ(run.err.find("\nusage: tavin annotate FILE.pgn ") != std::string::npos, usage) << run.err;
    EXPECT_EQ(Read(out), "old text\n");
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 3) << "no file left behind";

  // A run that works replaces it, and prints nothing itself.
  const Finished run = Annotate({games, "--depth=2", "--side=black", "--out", out});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out + run.err, "");
  // A game without tags gets the Seven Tag Roster with the marks of the unknown, in its order.
  EXPECT_TRUE(std::regex_match(Read(out), std::regex("\\[Event \"\\?\"\\]\n\\[Site \"\\?\"\\]\n\\[Date \"\\?\\?\\?\\?\\.\\?\\?\\.\\?\\?\"\\]\n"
                                                      "\\[Round \"\\?\"\\]\n\\[White \"\\?\"\\]\n\\[Black \"\\?\"\\]\n\\[Result \"\\*\"\\]\n"
                                                      "\\[Annotator \"" + std::string(EngineName) +
                                                      ", depth 2\"\\]\n\n1\\. e4 e5 \\{\\[%eval -?\\d\\.\\d\\d\\]\\} \\*\n\n")))
      << Read(out);
}

// Control bytes cut nothing: a NUL in a comment stays in it as \x00, one in a move word makes
// the word unreadable (the rest of the game follows as a comment), and every game after them is
// written whole. The messages show such bytes escaped. Tags are brought into the roster's order
// (a known Result kept), the others after it.
TEST_F(AnnotateTest, ControlBytesCutNoGame) {
  using namespace std::string_literals;
  const std::string file = Write("bytes.pgn", "[Event \"a\"]\n\n1. e4 {[%eval 0.18]} {before\0after} e5 *\n\n"
                                              "[Black \"b\"]\n[ECO \"D06\"]\n[Result \"0-1\"]\n\n1. d4 d5\0x 2. c4 0-1\n\n"
                                              "[Event \"c\x01\"]\n\n1. e4 \xFF\xFEjunk\x7F e5 *\n\n"
                                              "[Event \"d\"]\n\n1. Nf3 {\x1B[31mred} *\n"s);
  const Finished run = Annotate({file, "--depth", "1"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "tavin: " + file + ": game 2, line 9: a move text that does not read: d5\\x00x\n" + "tavin: " +
                         file + ": game 3, line 13: a move text that does not read: \\xFF\\xFEjunk\\x7F\n");
  EXPECT_EQ(run.out.find('\0'), std::string::npos);
  EXPECT_EQ(run.out.find('\x1B'), std::string::npos);
  const std::vector<PgnGame> games = ReadPgn(run.out);
  ASSERT_EQ(games.size(), 4u) << run.out;
  EXPECT_NE(run.out.find("{before\\x00after} 1... e5 {[%eval "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("]} {d5\\x00x 2. c4} 0-1"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("{\\x1B[31mred}"), std::string::npos) << run.out;
  EXPECT_EQ(*TagValue(games[2], "Event"), "c\\x01");
  EXPECT_EQ(Moves(games[3]), "g1f3 ");
  std::string names;
  for (const PgnTag& tag : games[1].tags) names += tag.name + "=" + tag.value + " ";
  EXPECT_EQ(names, "Event=? Site=? Date=????.??.?? Round=? White=? Black=b Result=0-1 ECO=D06 Annotator=" +
                       std::string(EngineName) + ", depth 1 ");
}

// Only the chosen side's moves from the chosen move on get a judgement.
TEST_F(AnnotateTest, SideAndFirstMoveChooseTheMovesJudged) {
  const std::string games = Write("games.pgn", "1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *\n");
  EXPECT_EQ(Judged(Annotate({games, "--depth", "2", "--side", "white"}).out), 3);
  EXPECT_EQ(Judged(Annotate({games, "--depth", "2", "--from", "2"}).out), 4);
  const std::string out = Annotate({games, "--depth", "2", "--from", "3", "--side", "black"}).out;
  EXPECT_EQ(Judged(out), 1);
  EXPECT_TRUE(std::regex_search(out, std::regex(R"(3\. Bb5 a6 (\$\d )?\{\[%eval)"))) << out;
}

// The progress line goes to standard error only when it is a terminal, and updates in place.
TEST_F(AnnotateTest, ProgressShowsOnlyOnATerminal) {
  if (!EngineIsTheBuildsOwn()) GTEST_SKIP() << "a terminal transcript of the build's own binary";
  const Finished terminal = Annotate({GamesFile, "--time", "0.15", "--from", "20"}, true);
  EXPECT_EQ(terminal.code, 0);
  EXPECT_NE(terminal.err.find("\rgame 2 of 3, move 1 of 3, "), std::string::npos) << terminal.err;
  EXPECT_NE(terminal.err.find("\rgame 3 of 3, move 7 of 7, "), std::string::npos) << terminal.err;
  EXPECT_NE(terminal.err.find(" left"), std::string::npos);
  EXPECT_EQ(terminal.err.find('\n'), std::string::npos) << "one line, written over";
  const Finished piped = Annotate({GamesFile, "--time", "0.15", "--from", "20"});
  EXPECT_EQ(piped.code, 0);
  EXPECT_EQ(piped.err, "");
  EXPECT_EQ(Judged(piped.out), 3 + 7);
}

// Ctrl-C: the game in hand is written, annotated as far as the run came, and the run stops.
TEST_F(AnnotateTest, AnInterruptWritesTheGamesDoneAndStops) {
  if (!EngineIsTheBuildsOwn()) GTEST_SKIP() << "an interrupt signal to the build's own binary";
  Annotation run({"annotate", GamesFile, "--time", "0.4"}, true);
  ASSERT_TRUE(run.WaitForError("move 3 of 7"));
  run.Interrupt();
  const Finished done = run.Finish();
  EXPECT_EQ(done.code, 130);
  EXPECT_NE(done.err.find("interrupted"), std::string::npos) << done.err;
  const std::vector<PgnGame> games = ReadPgn(done.out);
  ASSERT_EQ(games.size(), 1u) << done.out;
  EXPECT_EQ(Moves(games[0]), "e2e4 e7e5 d1h5 b8c6 f1c4 g8f6 h5f7 ");
  const int judged = Count(done.out, "[%eval");
  EXPECT_GE(judged, 2);
  EXPECT_LT(judged, 7);
}

// A reader that has gone (as "| head" does) stops the run at once, instead of letting it search
// for output that would be lost; a full --out file is not put in place either.
TEST_F(AnnotateTest, OutputThatCannotBeWrittenStopsTheRun) {
  Annotation run({"annotate", GamesFile, "--time", "2"});
  run.CloseOutput();
  const Finished done = run.Finish(20000);
  EXPECT_EQ(done.code, 2);
  EXPECT_EQ(done.err, "tavin: annotate: cannot write the games\n");
  if (access("/dev/full", W_OK) != 0) return;
  const Finished full = Annotate({GamesFile, "--depth", "1", "--out", "/dev/full"});
  EXPECT_EQ(full.code, 2);
  EXPECT_NE(full.err.find("cannot write /dev/full"), std::string::npos) << full.err;
}

// An output file keeps its mode, a link to it stays a link, and a device is written as it is.
TEST_F(AnnotateTest, OutputFilesLinksAndDevices) {
  if (!EngineIsTheBuildsOwn()) GTEST_SKIP() << "Unix file modes and links";
  const std::string games = Write("games.pgn", "1. e4 *\n");
  const std::string target = Write("target.pgn", "old\n");
  chmod(target.c_str(), 0600);
  const std::string link = (dir_ / "link.pgn").string();
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  EXPECT_EQ(Annotate({games, "--depth", "1", "--out", link}).code, 0);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_NE(Read(target).find("1. e4 {[%eval "), std::string::npos) << Read(target);
  EXPECT_EQ(std::filesystem::status(target).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(Annotate({games, "--depth", "1", "--out", "/dev/null"}).code, 0);
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
  EXPECT_EQ(Annotate({games, "--depth", "1", "--out", dir_.string()}).code, 2);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 3) << "no file left behind";
}

// The console command: the games printed at the console, the seconds as a plain number, and a
// word that does not read refused without ending the engine.
TEST_F(AnnotateTest, ConsoleCommand) {
  const std::string games = Write("games.pgn", "[Event \"e\"]\n\n1. e4 e5 *\n");
  EngineProcess engine;
  engine.Send("annotate " + games + " 0.05\nannotate " + games + " --depth 2 --side black\nannotate " + games +
              " --side red\nannotate " + dir_.string() + "\nisready\n");
  const std::string out = engine.ReadUntil("readyok");
  engine.Send("quit\n");
  EXPECT_EQ(engine.Wait(), 0);
  EXPECT_NE(out.find(std::string("[Annotator \"") + EngineName + ", 0.05 s a position\"]"), std::string::npos) << out;
  EXPECT_TRUE(std::regex_search(out, std::regex(R"(1\. e4 \{\[%eval -?\d\.\d\d\]\} 1\.\.\. e5 \{\[%eval)")));
  EXPECT_TRUE(std::regex_search(out, std::regex(R"(\n1\. e4 e5 \{\[%eval -?\d\.\d\d\]\} \*)"))) << out;
  EXPECT_NE(out.find("annotate: --side needs white, black or both: red\nusage: annotate FILE "), std::string::npos) << out;
  EXPECT_NE(out.find("annotate: cannot read " + dir_.string() + "\nusage: annotate FILE "), std::string::npos) << out;
}

}  // namespace
