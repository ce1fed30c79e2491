// Start-up, the command loop, abbreviations, the log and the end of input, through the real binary.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/build_paths.h"
#include "tests/shell/engine_process.h"

namespace {

// Drives the engine binary as a child process and compares its output and exit code with expected
// text. Tests that need only a whole input and its output go through PipeSession; those that
// depend on a prompt or on the order of exchange hold an EngineProcess and alternate Send with
// ReadUntil. A true second constructor argument gives the engine a terminal, where it prints
// prompts and table sizes that it leaves out on a pipe. Each test starts its own processes, so no
// board or option carries over. Banner is the shared prefix of the exact comparisons, and in pipe
// mode one more newline follows it.
const std::string Banner = "\nTavin 5.8.5 QZ (16-July-2008)\n\n";

// Runs a whole session through pipes: sends the lines, closes the input, returns the output.
std::string PipeSession(const std::string& input, std::vector<std::string> args = {},
                        const std::string& directory = "", int* exitCode = nullptr) {
  EngineProcess engine(args, false, directory);
  engine.Send(input);
  engine.CloseInput();
  // The exit is awaited before the output is collected, so the text returned is that of a finished
  // run.
  const int code = engine.Wait();
  if (exitCode) *exitCode = code;
  return engine.ReadAll(1000);
}

// mkdtemp overwrites the six X's in place, so the pattern must be a writable array and not a
// pointer to a literal. The caller removes the directory.
std::filesystem::path TempDirectory() {
  char pattern[] = "/tmp/tavin-test-XXXXXX";
  return mkdtemp(pattern);
}

TEST(Startup, PipeModeHasBannerAndNoPromptOrSizeLines) {
  // Starts at a value that a clean exit does not give, so the 0 checked below must come from the
  // engine.
  int code = -1;
  const std::string out = PipeSession("fen\n", {}, "", &code);
  // Full equality is what proves the absence of a prompt and of size lines; a search for the FEN
  // would let them pass.
  EXPECT_EQ(out, Banner + "\n" + "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n");
  EXPECT_EQ(code, 0);
}

TEST(Startup, TerminalShowsBrightBannerSizeLinesAndPrompt) {
  if (!EngineIsTheBuildsOwn()) GTEST_SKIP() << "a terminal transcript of the build's own binary";
  EngineProcess engine({}, true);
  const std::string out = engine.ReadUntil("White(1): ");
  EXPECT_NE(out.find("Tavin 5.8.5 QZ (16-July-2008)"), std::string::npos) << out;
  EXPECT_NE(out.find("\033["), std::string::npos) << "banner is bright on a terminal";
  EXPECT_NE(out.find("main hash:  1328196 nodes = 30.40 MB\n"), std::string::npos) << out;
  EXPECT_NE(out.find("pawn hash:     9986 nodes = 1.60 MB\n"), std::string::npos) << out;
  // The 12 characters are two newlines and the ten of "White(1): ", so a blank line separates the
  // sizes from the prompt.
  EXPECT_EQ(out.substr(out.size() - 12), "\n\nWhite(1): ");
  engine.Send("e2e4\nforce\n");
  engine.Send("quit\n");
  EXPECT_EQ(engine.Wait(), 0);
}

TEST(Startup, HashOptionResizesAndZeroKeepsDefault) {
  if (!EngineIsTheBuildsOwn()) GTEST_SKIP() << "a terminal transcript of the build's own binary";
  EngineProcess resized({"-hash", "16"}, true);
  std::string out = resized.ReadUntil("White(1): ");
  // The option covers both tables together: 15.20 + 0.80 = 16 MB. The node counts are half of the
  // default ones, 1328196 / 2 = 664098 and 9986 / 2 = 4993, as the default adds up to 32 MB.
  EXPECT_NE(out.find("resize hash:\nmain hash:   664098 nodes = 15.20 MB\n"
                     "pawn hash:     4993 nodes = 0.80 MB\n\nWhite(1): "),
            std::string::npos)
      << out;
  resized.Send("q\n");
  EXPECT_EQ(resized.Wait(), 0);

  EngineProcess zero({"-hash", "0"}, true);
  out = zero.ReadUntil("White(1): ");
  // Zero is told apart from a real size by the missing heading: no resize is even announced.
  EXPECT_EQ(out.find("resize hash:"), std::string::npos);
  zero.Send("q\n");
  EXPECT_EQ(zero.Wait(), 0);
}

TEST(Startup, NegativeHashKeepsTablesAndGoesOn) {
  const std::string out = PipeSession("fen\n", {"-hash", "-5"});
  // Unlike zero, a negative size does get as far as the resize heading; the FEN after it shows
  // that the engine still carries out commands.
  EXPECT_NE(out.find("resize hash:\n"), std::string::npos);
  EXPECT_NE(out.find("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"), std::string::npos) << out;
}

// The input has no newline, since the test adds it; the output is the whole answer after the
// banner, empty for a command accepted in silence.
struct LineCase {
  const char* input;
  const char* output;
};

// The line as a quoted string, its control characters escaped.
void PrintTo(const LineCase& c, std::ostream* out) { *out << testing::PrintToString(std::string(c.input)); }

class CommandWords : public ::testing::TestWithParam<LineCase> {};

// Each line is sent after "force" so that no move starts a search; the answer is what follows
// the banner.
TEST_P(CommandWords, AnswerAsTheTableSays) {
  const LineCase& c = GetParam();
  const std::string out = PipeSession(std::string(c.input) + "\nquit\n");
  // Has to be an ASSERT: the substr below throws if the output is shorter than the banner and its
  // extra newline. With nothing after them it yields an empty string, which is what the silent
  // commands expect.
  ASSERT_EQ(out.substr(0, Banner.size() + 1), Banner + "\n");
  EXPECT_EQ(out.substr(Banner.size() + 1), c.output);
}

// Names the cases by their input, in characters gtest accepts.
std::string CaseName(const ::testing::TestParamInfo<LineCase>& info) {
  // The index keeps names unique and non-empty when the input is blank or all punctuation: "ti
  // 500", the twelfth case, becomes "11_ti_500", and "" still gets a number.
  std::string name = std::to_string(info.index) + "_";
  // The cast matters because isalnum is undefined for negative char values.
  for (const char* p = info.param.input; *p; p++) name += isalnum((unsigned char)*p) ? *p : '_';
  return name;
}

// The table fixes which short forms are refused: "r" and "res" are unknown but "rem" is accepted,
// and "ponder" is unknown beside "ponderhit". It also fixes that case counts ("Fen" is unknown),
// that blanks around a command are dropped, and that a blank line is answered as an unknown
// command with an empty name. A case inserted in the middle renumbers the names of those after it.
INSTANTIATE_TEST_SUITE_P(
    Abbreviations, CommandWords,
    ::testing::Values(
        LineCase{"s", "Unknown command: s\n"}, LineCase{"c", "Unknown command: c\n"},
        LineCase{"f", "Unknown command: f\n"}, LineCase{"g", "Unknown command: g\n"},
        LineCase{"m", "Unknown command: m\n"}, LineCase{"n", "Unknown command: n\n"},
        LineCase{"p", "Unknown command: p\n"}, LineCase{"r", "Unknown command: r\n"},
        LineCase{"res", "Unknown command: res\n"}, LineCase{"rem", ""}, LineCase{"t", ""},
        LineCase{"ti 500", ""}, LineCase{"u", ""}, LineCase{"ucinewgame", ""},
        LineCase{"debug on", ""}, LineCase{"register later", ""}, LineCase{"ponderhit", ""},
        LineCase{"ponder", "Unknown command: ponder\n"},
        LineCase{"otim 1000", ""}, LineCase{"nopost", ""}, LineCase{"white", ""}, LineCase{"sd 4", ""},
        LineCase{"fen  \t ", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"},
        LineCase{"e2e5 ", "Incorrect move\n"}, LineCase{"", "Unknown command: \n"},
        LineCase{"Fen", "Unknown command: Fen\n"}, LineCase{" fen", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"},
        LineCase{"\t  isready \t", "readyok\n"}, LineCase{"  ping \t 7  ", "pong 7\n"},
        LineCase{"   e2e5", "Incorrect move\n"}, LineCase{" \t ", "Unknown command: \n"},
        LineCase{"fen\r", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"},
        LineCase{"fen extra words", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"},
        LineCase{"e4e5", "Incorrect move\n"}, LineCase{"e2e5", "Incorrect move\n"},
        LineCase{"e7e5", "Incorrect move\n"}, LineCase{"stop", ""}, LineCase{"?", ""},
        LineCase{"isready", "readyok\n"}, LineCase{"ping 7", "pong 7\n"},
        LineCase{"protover 2", ""}, LineCase{"accepted", ""}, LineCase{"post", ""}),
    CaseName);

TEST(CommandLoop, MovesNewAndFenInForceMode) {
  // "force" keeps the engine from replying to e2e4, so that e7e5 can be entered for Black. The
  // first FEN names e6 although no white pawn can capture there, and "new" brings back the start
  // position.
  const std::string out = PipeSession("force\ne2e4\ne7e5\nfen\nnew\nfen\nq\nfen\n");
  EXPECT_NE(out.find("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 2\n"
                     "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n"),
            std::string::npos)
      << out;
  // Nothing after "q" is read.
  EXPECT_EQ(out.find("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\nrnbqkbnr"), std::string::npos);
}

// Lines arrive whole, however long: a GUI's long game in one "position" line is one command.
TEST(CommandLoop, LongLinesArriveWhole) {
  std::string game = "position startpos moves";
  // Each round brings both knights out and home, four half-moves that restore the position. After
  // 250 rounds it is move 501 with the start position on the board, so the final e2e4 gives the "0
  // 501" expected below.
  for (int i = 0; i < 250; i++) game += " g1f3 g8f6 f3g1 f6g8";
  const std::string junk(5000, 'x');
  // The tail of a long line is no command of its own: "quit" there does not end the engine.
  const std::string out = PipeSession(junk + "\n" + game + " e2e4\nfen\nlist" + std::string(5000, ' ') + "quit\nrep\n");
  EXPECT_NE(out.find("Unknown command: " + junk + "\n"), std::string::npos);
  // After e2e4 Black has 20 moves, 16 by pawns and 4 by knights, so "list" ran on the final
  // position in spite of its 5000 blanks and the word behind them.
  EXPECT_NE(out.find(" -- total 20 moves\ntotal = "), std::string::npos) << out.substr(out.size() - 300);
  EXPECT_NE(out.find("\nrnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 501\n"), std::string::npos)
      << out.substr(0, 300);
  EXPECT_EQ(out.find("bestmove"), std::string::npos) << "no piece of the line runs as a command of its own";
}

// A line longer than a megabyte is refused as one line; the next line is read as usual.
TEST(CommandLoop, OverlongLineIsRefusedWhole) {
  const std::string out = PipeSession("xboard\n" + std::string(1100000, 'q') + "\nping 5\n");
  // The limit is 1048576 bytes, and the message gives the smallest refused length, 1048577, not
  // the 1100000 sent. The pong right behind it shows that the rest of the line was discarded
  // without further errors.
  EXPECT_NE(out.find("Error (line too long): 1048577 bytes or more\npong 5\n"), std::string::npos)
      << out.substr(0, 300);
}

TEST(CommandLoop, OddBytesNeverEndTheEngine) {
  const char head[] = "\0\x01\xff\xfe garbage \x1b[2J\n";
  // The length is passed because the text starts with a zero byte, at which a plain C string would
  // end; the 1 taken off is the literal's own terminator.
  std::string junk(head, sizeof head - 1);
  junk += std::string(70000, '\0') + "\n\xc3\xa9\n";
  int code = -1;
  const std::string out = PipeSession(junk + "fen\n", {}, "", &code);
  EXPECT_EQ(code, 0);
  EXPECT_NE(out.find("w KQkq - 0 1\n"), std::string::npos);
}

TEST(CommandLoop, EndOfInputEndsAtOnceWithCodeZero) {
  EngineProcess engine;
  engine.Send("fen\n");
  // Waiting for the answer leaves the closed input as the only thing that can end the engine, as
  // no "quit" is sent.
  engine.ReadUntil("0 1\n");
  engine.CloseInput();
  EXPECT_EQ(engine.Wait(3000), 0);
}

// For a person: the usage and the version on the command line (no banner, nothing read), the
// list of commands, and at the console the result of a game that has ended: the mating move
// (trailing blanks and all) is claimed and not answered, and "go" claims it again.
// Arguments after the options are command lines, carried out in order to their end; standard
// input is not read (its "fen" would print the start position), and the engine exits 0.
TEST(CommandLine, ArgumentsAreCommandLinesRunToTheirEnd) {
  int code = -1;
  std::string out = PipeSession("fen\n", {"-hash", "8", "setboard r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                                "list", "perft 2"},
                                "", &code);
  EXPECT_EQ(code, 0);
  // From the start position perft 2 would give 400, so 2039 shows that "setboard" had run before
  // it.
  EXPECT_NE(out.find("\n Nodes: 2039\n"), std::string::npos) << "perft runs on the position set: " << out;
  EXPECT_EQ(out.find("rnbqkbnr"), std::string::npos) << "standard input is not read: " << out;

  // The command and its parameters form one argument. The input is empty and closed at once, so
  // the run must not take the end of input as a reason to stop early.
  out = PipeSession("", {std::string("epdtest ") + TAVIN_TEST_DATA + "/../clients/wac_first5.epd 0.2 1"}, "", &code);
  EXPECT_EQ(code, 0);
  EXPECT_NE(out.find("Score: "), std::string::npos) << out;
  EXPECT_NE(out.find(" / 5\n"), std::string::npos) << "every position is searched: " << out;

  for (const char* bad : {"--bogus", "-h", "-threads"}) {
    out = PipeSession("fen\n", {bad}, "", &code);
    EXPECT_EQ(code, 2) << bad;
    // rfind with position 0 tests for a prefix, so this also rules out a banner before the
    // message.
    EXPECT_EQ(out.rfind("tavin: ", 0), 0u) << out;
    EXPECT_NE(out.find("usage: tavin "), std::string::npos) << out;
    EXPECT_EQ(out.find("rnbqkbnr"), std::string::npos) << "the engine does not start: " << out;
  }
}

TEST(Console, UsageVersionHelpAndTheResultOfAGame) {
  if (!EngineIsTheBuildsOwn()) GTEST_SKIP() << "a terminal transcript of the build's own binary";
  int code = -1;
  std::string out = PipeSession("fen\n", {"--help"}, "", &code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out.rfind("usage: tavin ", 0), 0u) << out;
  EXPECT_NE(out.find("\n  --version "), std::string::npos) << out;
  EXPECT_EQ(out.find("rnbqkbnr"), std::string::npos) << out;
  // Reset, because the 0 left by the --help run would otherwise satisfy the next check.
  code = -1;
  // The exact text shows that the version comes without the banner's blank lines and that the
  // -hash before it prints nothing.
  EXPECT_EQ(PipeSession("fen\n", {"-hash", "8", "--version"}, "", &code), "Tavin 5.8.5 QZ (16-July-2008)\n");
  EXPECT_EQ(code, 0);
  // The manual page's title line names the version that the engine reports.
  std::ifstream manual(std::string(TAVIN_TEST_DATA) + "/../../tavin.6");
  std::string title;
  ASSERT_TRUE(std::getline(manual, title));
  EXPECT_NE(title.find("\"Tavin 5.8.5 QZ\""), std::string::npos) << title;

  EngineProcess engine({}, true);
  // The first prompt must be read here, or the next ReadUntil would stop at it instead of at the
  // one after the help text.
  engine.ReadUntil("White(1): ");
  engine.Send("help \n");
  out = engine.ReadUntil("White(1): ");
  // The newline and two blanks in the search tie each word to the start of an entry, so that "st"
  // is not found inside "list".
  for (const char* word : {"go", "force", "new", "undo", "setboard", "st", "sd", "time", "analyze", "board", "list",
                           "eval", "mirror", "perft", "epdtest", "load", "mt", "xboard", "help", "quit"})
    EXPECT_NE(out.find(std::string("\n  ") + word), std::string::npos) << word << " is listed: " << out;
  EXPECT_EQ(out.find("Unknown command"), std::string::npos) << out;

  // The rook mates on the back rank, where the king on g8 is shut in by its own pawns. The prompt
  // then names Black, the side that has no move.
  engine.Send("setboard 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1  \na1a8   \n");
  out = engine.ReadUntil("Black(1): ");
  EXPECT_NE(out.find("1-0 {White mates}\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("move "), std::string::npos) << out;
  engine.Send("go\n");
  out = engine.ReadUntil("Black(1): ");
  EXPECT_NE(out.find("1-0 {White mates}\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("move "), std::string::npos) << out;
  engine.Send("quit\n");
  EXPECT_EQ(engine.Wait(), 0);
}

TEST(CommandLoop, EndOfInputAtTheTerminal) {
  if (!EngineIsTheBuildsOwn()) GTEST_SKIP() << "a terminal transcript of the build's own binary";
  EngineProcess engine({}, true);
  engine.ReadUntil("White(1): ");
  // Byte 4 is Ctrl-D, which a terminal in line mode turns into end of file when the line is still
  // empty; hence the wait for the prompt first.
  engine.Send("\x04");
  EXPECT_EQ(engine.Wait(3000), 0);
}

TEST(Log, AppendsTranscriptOfInputAndOutput) {
  const std::filesystem::path dir = TempDirectory();
  // The doubled -log must act like a single one, with one copy of the transcript. The first
  // session ends by closed input and the second by "quit", both into the same file.
  PipeSession("fen\r\nbogus\n", {"-log", "-log"}, dir);
  PipeSession("quit\n", {"-log"}, dir);
  std::ifstream file(dir / "tavin.log", std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  // The carriage return sent with "fen" is logged as received, though the command ignores it. The
  // second banner after "bogus" shows that the second run appended and did not overwrite.
  const std::string expected = Banner + "\n" + "fen\r\n" +
                               "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1\n" +
                               "bogus\nUnknown command: bogus\n" + Banner + "\nquit\n";
  EXPECT_EQ(text.str(), expected);
  // Reached even on a mismatch, since EXPECT_EQ does not leave the test.
  std::filesystem::remove_all(dir);
}

}  // namespace
