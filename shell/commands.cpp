// The command loop: prompt, move input and the ordered command table.
#include "shell/commands.h"

#include <algorithm>
#include <string>

#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "search/state.h"
#include "search/think.h"
#include "shell/console.h"
#include "shell/input.h"
#include "shell/options.h"
#include "shell/clock.h"
#include "tools/tbverify.h"

bool AnalysisRunning = false;

namespace {

bool QuitRequested = false;

void NothingCommand(const char*) {}
void QuitCommand(const char*) { QuitRequested = true; }

// The first entry that accepts the command word wins, so the order decides abbreviations:
// "a" is "attacks" because "analyze" needs two letters, and "u" is "undo" because "uci" needs
// three. Keep the rows in this order. The xboard words that change nothing here ("otim", "draw",
// "hint" and the like) need their whole word, so that no abbreviation changes hands.
const CommandEntry CommandTable[] = {
    {"?", 1, NothingCommand, AnswerInAnalysis},
    {"accepted", 8, NothingCommand, AnswerInAnalysis},
    {"analyze", 2, AnalyzeCommand, AfterAnalysis},
    {"annotate", 3, AnnotateCommand, AfterAnalysis},
    {"attacks", 1, AttacksCommand, AnswerInAnalysis},
    {"board", 1, BoardCommand, AnswerInAnalysis},
    {"bk", 2, BookCommand, AnswerInAnalysis},
    {"black", 5, NothingCommand, AnswerInAnalysis},
    {"computer", 4, NothingCommand, AnswerInAnalysis},
    {"cores", 5, CoresCommand, RestartAnalysis},
    {"debug", 5, NothingCommand, AnswerInAnalysis},
    {"draw", 4, NothingCommand, AnswerInAnalysis},
    {"easy", 4, EasyCommand, AnswerInAnalysis},
    {"egtpath", 7, EgtpathCommand, RestartAnalysis},
    {"epdtest", 3, EpdtestCommand, AfterAnalysis},
    {"eval", 1, EvalCommand, AnswerInAnalysis},
    {"fen", 3, FenCommand, AnswerInAnalysis},
    {"force", 5, ForceCommand, AnswerInAnalysis},
    {"genfens", 7, GenfensCommand, AfterAnalysis},
    {"go", 2, GoCommand, AfterAnalysis},
    {"hard", 4, HardCommand, AnswerInAnalysis},
    {"help", 4, HelpCommand, AnswerInAnalysis},
    {"hint", 4, NothingCommand, AnswerInAnalysis},
    {"isready", 7, IsreadyCommand, AnswerInAnalysis},
    {"list", 1, ListCommand, AnswerInAnalysis},
    {"level", 5, LevelCommand, AnswerInAnalysis},
    {"load", 2, LoadCommand, AfterAnalysis},
    {"memory", 6, MemoryCommand, RestartAnalysis},
    {"mirror", 2, MirrorCommand, RestartAnalysis},
    {"mt", 2, MtCommand, AfterAnalysis},
    {"name", 4, NothingCommand, AnswerInAnalysis},
    {"new", 3, NewCommand, RestartAnalysis},
    {"nopost", 6, NothingCommand, AnswerInAnalysis},
    {"nps", 3, NothingCommand, AnswerInAnalysis},
    {"option", 6, OptionCommand, RestartAnalysis},
    {"otim", 4, NothingCommand, AnswerInAnalysis},
    {"perft", 2, PerftCommand, AfterAnalysis},
    {"ping", 4, PingCommand, AnswerInAnalysis},
    {"ponderhit", 9, NothingCommand, AnswerInAnalysis},
    {"position", 8, PositionCommand, RestartAnalysis},
    {"post", 4, NothingCommand, AnswerInAnalysis},
    {"protover", 8, NothingCommand, AnswerInAnalysis},
    {"quit", 1, QuitCommand, AnswerInAnalysis},
    {"random", 6, NothingCommand, AnswerInAnalysis},
    {"register", 8, NothingCommand, AnswerInAnalysis},
    {"rejected", 8, NothingCommand, AnswerInAnalysis},
    {"remove", 3, RemoveCommand, RestartAnalysis},
    {"rep", 3, RepCommand, AnswerInAnalysis},
    {"result", 6, ResultCommand, RestartAnalysis},
    {"sd", 2, SdCommand, AnswerInAnalysis},
    {"setboard", 8, SetboardCommand, RestartAnalysis},
    {"setoption", 8, SetoptionCommand, AnswerInAnalysis},
    {"st", 2, StCommand, AnswerInAnalysis},
    {"stop", 4, NothingCommand, AnswerInAnalysis},
    {"tbverify", 8, TbverifyCommand, AfterAnalysis},
    {"test", 1, NothingCommand, AnswerInAnalysis},
    {"time", 2, TimeCommand, AnswerInAnalysis},
    {"uci", 3, UciCommand, AfterAnalysis},
    {"ucinewgame", 10, UcinewgameCommand, RestartAnalysis},
    {"undo", 1, UndoCommand, RestartAnalysis},
    {"variant", 7, VariantCommand, RestartAnalysis},
    {"white", 5, NothingCommand, AnswerInAnalysis},
    {"xboard", 6, XboardCommand, AfterAnalysis},
};

void Prompt() {
  if (XboardMode || UciMode) return;
  Emit(GameBoard.side == White ? "White(" : "Black(");
  EmitF("%d): ", GameBoard.ply / 2 + 1);
}

// A coordinate move text in form ("e2e4", "a7a8q"), whatever the position says of it.
bool LooksLikeMove(const char* line) {
  const auto square = [](const char* p) { return p[0] >= 'a' && p[0] <= 'h' && p[1] >= '1' && p[1] <= '8'; };
  const std::string_view text(line);
  if (text.size() != 4 && text.size() != 5) return false;
  if (!square(line) || !square(line + 2)) return false;
  return text.size() == 4 || std::string_view("qrbn").find(line[4]) != std::string_view::npos;
}

void PlayEnteredMove(const char* line, MoveCode move) {
  if (move == 0 || !IsLegalMove(GameBoard, move)) {
    if (XboardMode) EmitF("Illegal move: %s\n", line);
    else Emit("Incorrect move\n");
    return;
  }
  PlayGameMove(GameBoard, move);
  // A finished game is claimed, and not answered; UCI mode keeps its answer for every move.
  if (!UciMode && ClaimGameEnd()) return;
  if (ForceMode || AnalysisRunning) return;
  Limits = ClockLimits();
  // xboard's clock runs from the moment it sent the move.
  if (XboardMode) Limits.budgetStartMs = std::min(CommandLineArrivalMs() - NowMs(), 0);
  ThinkAndClaim(true);
  PonderAfterMove();
}

}  // namespace

void ThinkAndClaim(bool useBook) {
  if (GameClock.depthLimit > 0) Limits.depth = std::min(Limits.depth, GameClock.depthLimit);
  if (UciMode) {
    // UCI's go searches the position last set and leaves it so: the front end sends the next.
    Board position = GameBoard;
    if (!useBook || !PlayBookMove(position)) Think(position);
    return;
  }
  const int32_t plyBefore = GameBoard.ply;
  if (!useBook || !PlayBookMove(GameBoard)) Think(GameBoard);
  if (GameBoard.ply != plyBefore) ClaimGameEnd();
}

AnalysisUse AnalysisUseOf(const char* given) {
  const std::string text = CommandText(given);
  const char* line = text.c_str();
  if (ParseMove(GameBoard, line) != 0 || LooksLikeMove(line)) return RestartAnalysis;
  // An option that cannot change during a search is set between the stop and the restart.
  if (MatchCommand(line, "setoption", 8)) return OptionActsDuringSearch(line) ? AnswerInAnalysis : RestartAnalysis;
  if (MatchCommand(line, "option", 6)) {
    std::string_view value;
    const OptionEntry* option = XboardOption(line, value);
    return option != nullptr && option->duringSearch ? AnswerInAnalysis : RestartAnalysis;
  }
  for (const CommandEntry& entry : CommandTable)
    if (MatchCommand(line, entry.keyword, entry.minLength)) return entry.analysis;
  // An unknown command is answered as such.
  return AnswerInAnalysis;
}

bool HandleLine(const char* given) {
  // Blanks around the line and between its words are no part of the command.
  const std::string text = CommandText(given);
  const char* line = text.c_str();
  const MoveCode move = ParseMove(GameBoard, line);
  // Every move text is a move, so that the front end or the player hears of one that is wrong.
  if (move != 0 || LooksLikeMove(line)) {
    PlayEnteredMove(line, move);
    return true;
  }
  for (const CommandEntry& entry : CommandTable) {
    if (MatchCommand(line, entry.keyword, entry.minLength)) {
      entry.handler(line);
      return !QuitRequested;
    }
  }
  Emit(XboardMode ? "Error (unknown command): " : "Unknown command: ");
  Emit(line);
  Emit("\n");
  return true;
}

void CommandLoop() {
  std::string line;
  QuitRequested = false;
  for (;;) {
    Prompt();
    const InputResult read = NextCommandLine(line);
    // The end of input ends the loop as "quit" does.
    if (read == InputEnd) return;
    if (read == InputRefused) continue;
    if (!HandleLine(line.c_str())) return;
  }
}

void HelpCommand(const char*) {
  Emit("Commands (each may be shortened to as few letters as the manual gives it in brackets, such\n"
       "as an for analyze; a lone a, b, e, l, q, t or u means attacks, board, eval, list, quit, test\n"
       "or undo):\n"
       "  e2e4, e7e8q     play a move in coordinate notation (the engine answers unless forced)\n"
       "  go              think and play a move for the side to move\n"
       "  force           play entered moves without an answer; new, result or go end it\n"
       "  new             start a new game\n"
       "  undo, remove    take back one move, or two\n"
       "  setboard FEN    set the position\n"
       "  st SECONDS      fixed time per move\n"
       "  sd DEPTH        fixed depth per move, until new\n"
       "  time CS, level MPS BASE INC   the clock (centiseconds) and the increment\n"
       "  analyze         analyse the position until exit; moves entered go on with it\n"
       "  board, fen      show the position\n"
       "  bk              the book moves of the position\n"
       "  list, rep       the legal moves, the repetition count\n"
       "  eval, attacks   the static evaluation, the attack counts\n"
       "  mirror          exchange the colours\n"
       "  perft DEPTH     count the move tree\n"
       "  epdtest FILE SECONDS N    run a test suite\n"
       "  annotate FILE SECONDS     annotate the games of a PGN file\n"
       "  tbverify PATH   compare the tablebase files there with their published checksums\n"
       "  load FILE LINE  set the position from a line of a file\n"
       "  mt FILE         evaluation symmetry test over a file\n"
       "  variant NAME    normal or fischerandom (Chess960) until the next new\n"
       "  xboard, uci     speak the xboard or the UCI protocol\n"
       "  help            this list\n"
       "  quit            end the program\n");
}
