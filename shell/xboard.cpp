// The xboard command set and the analysis loop.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "book/polyglot.h"
#include "search/deepening.h"
#include "search/state.h"
#include "search/think.h"
#include "shell/clock.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/input.h"
#include "shell/options.h"
#include "shell/poll.h"
#include "shell/report.h"
#include "shell/version.h"

namespace {

// The last depth reached: the analysis still waits for its "exit" or the next position.
void AwaitAnalysisEnd(const Board&, const DeepeningResult&, void*) {
  while (StopRequest == StopNone) {
    PollInput();
    if (StopRequest == StopNone) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// A line read during the analysis's search.
void AnalysisPollLine(const char* line) {
  switch (AnalysisUseOf(line)) {
    case AnswerInAnalysis: HandleLine(line); break;
    case RestartAnalysis: RestartAnalysisOn(line); break;
    case AfterAnalysis: DeferLine(line); break;
  }
}

// One analysis of the game position, until a stop or a line that changes the position.
void AnalysePosition() {
  const Board position = GameBoard;
  // No time, depth or node limit: the analysis runs until it is stopped.
  Limits = SearchLimitSet{};
  DeepeningPlan plan;
  plan.mode = ModeAnalyze;
  // A position without a legal move has nothing to show beyond its first report.
  plan.lastDepth = HasLegalMove(position) ? LastDepth : 1;
  plan.echo = !UciMode;
  plan.afterIteration = ReportIteration;
  plan.finish = AwaitAnalysisEnd;
  RunSearch(position, plan);
}

// One pondering on the reply that the engine's last move expects, in an xboard game with "hard"
// on: the position after that reply is searched as an endless think that prints no move, until
// a line arrives (the poll's pondering table). On the expected move the poll plays it on the game
// board and the search goes on as the think on the clock, whose move is then played here. True
// when the pondering played a move and the game goes on.
bool PonderOnExpectedReply() {
  const MoveCode reply = ExpectedReplyMove;
  // Each expected reply is pondered on once, right after the move that expects it.
  ExpectedReplyMove = 0;
  if (!PonderOption || !XboardMode || ForceMode || AnalysisRunning) return false;
  // Lines that came during the think are carried out first: then the moment has passed.
  if (HasPendingLines() || InputHasEnded()) return false;
  if (reply == 0 || !IsLegalMove(GameBoard, reply) || GameEndText(GameBoard)) return false;
  Board pondered = GameBoard;
  PlayGameMove(pondered, reply);
  // A reply that ends the game is claimed when it comes, not pondered on.
  if (GameEndText(pondered)) return false;

  const int32_t ply = GameBoard.ply;
  Limits = ClockLimits();
  Limits.pondering = 1;
  Limits.ponderMove = reply;
  if (GameClock.depthLimit > 0) Limits.depth = GameClock.depthLimit;
  Think(pondered);
  if (GameBoard.ply != ply + 1 || pondered.ply != ply + 2) return false;
  GameBoard = pondered;
  return !ClaimGameEnd();
}

}  // namespace

void PonderAfterMove() {
  while (PonderOnExpectedReply()) {
  }
}

void HardCommand(const char*) { PonderOption = 1; }

void EasyCommand(const char*) { PonderOption = 0; }

void XboardCommand(const char*) {
  UciMode = 0;
  XboardMode = 1;
  EmitF("\nfeature myname=\"%s\" setboard=1 analyze=1 colors=0 san=0 ping=1 name=1 memory=1 smp=1 egt=\"syzygy\" "
        "variants=\"normal,fischerandom\"\n",
        EngineName);
  PrintXboardOptionFeatures();
  Emit("feature done=1\n\n");
}

void NewCommand(const char*) {
  ForceMode = 0;
  Chess960Mode = false;
  SetGameStart();
  GameClock.depthLimit = 0;
}

void ForceCommand(const char*) { ForceMode = 1; }

void OptionCommand(const char* line) {
  std::string_view value;
  const OptionEntry* option = XboardOption(line, value);
  if (option == nullptr) return EmitF("Error (unknown option): %s\n", line);
  SetOption(*option, value);
}

// xboard's tablebase folders: "egtpath syzygy PATH" sets the SyzygyPath option; other kinds of
// tables are not read.
void EgtpathCommand(const char* line) {
  if (NthWord(line, 1) != "syzygy") return EmitF("Error (unsupported tablebases): %s\n", line);
  SetOption(*FindOption("SyzygyPath"), RestAfterWords(line, 2));
}

void BookCommand(const char*) {
  if (!BookOpen()) return;
  BookMoveList list;
  ProbeBook(GameBoard, list);
  // The moves the book plays, the heaviest first; xboard shows each line as it stands.
  std::stable_sort(list.entries, list.entries + list.count,
                   [](const BookMove& a, const BookMove& b) { return a.weight > b.weight; });
  uint32_t total = 0;
  for (int i = 0; i < list.count; i++) total += list.entries[i].weight;
  if (total == 0) Emit(" no book moves\n");
  char san[MoveTextSize];
  for (int i = 0; i < list.count && list.entries[i].weight > 0; i++)
    EmitF(" %s %u%%\n", MoveToSan(GameBoard, list.entries[i].move, san),
          (list.entries[i].weight * 100u + total / 2) / total);
  Emit("\n");
}

// xboard's hash size (megabytes in all) and thread count: the Hash and Threads options.
void MemoryCommand(const char* line) { SetOption(*FindOption("Hash"), NthWord(line, 1)); }
void CoresCommand(const char* line) { SetOption(*FindOption("Threads"), NthWord(line, 1)); }

void UndoCommand(const char* line) { TakeBackMoves(1, line); }

void RemoveCommand(const char* line) { TakeBackMoves(2, line); }

void ResultCommand(const char*) {
  ForceMode = 0;
  SetGameStart();
}

// The variant comes after new, which sets normal chess, and before setboard. The board set
// already goes on in the variant: any normal-chess board is a Chess960 one too, while a Chess960
// board goes back to the start position of normal chess.
void VariantCommand(const char* line) {
  const std::string_view name = NthWord(line, 1);
  if (name != "normal" && name != "fischerandom") return EmitF("Error (unknown variant): %s\n", line);
  Chess960Mode = name == "fischerandom";
  if (Chess960Mode) GameBoard.chess960 = 1;
  else if (GameBoard.chess960) SetGameStart();
}

void SetboardCommand(const char* line) { SetGamePosition(RestAfterWords(line, 1)); }

void PingCommand(const char* line) {
  const std::string_view number = RestAfterWords(line, 1);
  EmitF(number.empty() ? "pong\n" : "pong %.*s\n", int(number.size()), number.data());
}

void AnalyzeCommand(const char*) {
  // Lines handled during the analysis come back here only to restart it.
  if (AnalysisRunning) return;
  AnalysisRunning = true;
  AnalysisLineAction = AnalysisPollLine;
  std::string line;
  for (bool analysing = true; analysing;) {
    // The lines that came before the analysis began or that restarted it, in their order; the
    // analysis then goes on from the position they leave. Those that start other work wait.
    while (analysing && HasPendingLines()) {
      NextCommandLine(line);
      if (MatchCommand(line.c_str(), "exit", 2) || MatchCommand(line.c_str(), "stop", 4)) analysing = false;
      else if (AnalysisUseOf(line.c_str()) == AfterAnalysis) DeferLine(line);
      else if (!HandleLine(line.c_str())) analysing = false;
    }
    if (!analysing) break;
    AnalysisRestart = 0;
    AnalysePosition();
    analysing = AnalysisRestart != 0;
  }
  AnalysisLineAction = nullptr;
  AnalysisRunning = false;
  ReleaseDeferredLines();
}
