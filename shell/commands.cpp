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

// Turns each input line into a move on the game board or a call of the first table row that
// accepts its word. CommandLoop prompts, reads a line and hands it to HandleLine, which tries the
// line as a move before it searches the table. An entered move goes through PlayEnteredMove, which
// may let the engine reply through ThinkAndClaim and then ponder. AnalysisUseOf sorts a line in
// the same order without obeying it, so a change to the matching in one belongs in the other too.
// The board, the mode flags and Limits are shared with the handlers, and Limits must be set before
// ThinkAndClaim runs, which only tightens the depth.
bool AnalysisRunning = false;

namespace {

// Handlers return nothing, so a quit travels through this flag: HandleLine reads it after the
// handler returns and passes it on as false.
bool QuitRequested = false;

// Gives a word that needs no action here a row of its own; without one HandleLine would answer it
// as an unknown command.
void NothingCommand(const char*) {}
void QuitCommand(const char*) { QuitRequested = true; }

}  // namespace

// The first entry that accepts the command word wins, so the order decides abbreviations:
// "a" is "attacks" because "analyze" needs two letters, and "u" is "undo" because "uci" needs
// three. Keep the rows in this order. The xboard words that change nothing here ("otim", "draw",
// "hint" and the like) need their whole word, so that no abbreviation changes hands.
const CommandEntry CommandTable[] = {
    {"?", 1, NothingCommand, AnswerInAnalysis, "?", "during a think: move now"},
    {".", 1, NothingCommand, AnswerInAnalysis, ".", "nothing (xboard asks for the analysis status)"},
    {"accepted", 8, NothingCommand, AnswerInAnalysis, "accepted", "nothing (xboard)"},
    {"analyze", 2, AnalyzeCommand, AfterAnalysis,
     "analyze", "analyse until exit or stop; moves and positions entered go on with it"},
    {"annotate", 3, AnnotateCommand, AfterAnalysis,
     "annotate FILE [SECONDS] [options]", "annotate the games of a PGN file and print them"},
    {"attacks", 1, AttacksCommand, AnswerInAnalysis, "attacks", "attack counts of both sides for every square"},
    {"board", 1, BoardCommand, AnswerInAnalysis, "board", "show the board and the moves played"},
    {"bk", 2, BookCommand, AnswerInAnalysis, "bk", "the book moves of the position with their shares"},
    {"black", 5, NothingCommand, AnswerInAnalysis, "black", "nothing (xboard)"},
    {"computer", 4, NothingCommand, AnswerInAnalysis, "computer", "nothing (xboard)"},
    {"cores", 5, CoresCommand, RestartAnalysis, "cores N", "xboard: the Threads option"},
    {"debug", 5, NothingCommand, AnswerInAnalysis, "debug", "nothing (UCI)"},
    {"draw", 4, NothingCommand, AnswerInAnalysis, "draw", "nothing (xboard)"},
    {"easy", 4, EasyCommand, AnswerInAnalysis, "easy", "xboard: no pondering (the default)"},
    {"egtpath", 7, EgtpathCommand, RestartAnalysis, "egtpath syzygy PATH", "xboard: the SyzygyPath option"},
    {"epdtest", 3, EpdtestCommand, AfterAnalysis, "epdtest FILE SECONDS N", "run an EPD suite"},
    {"eval", 1, EvalCommand, AnswerInAnalysis, "eval", "static evaluation of the position"},
    {"exit", 2, NothingCommand, AnswerInAnalysis, "exit", "end an analysis or a long count or run; nothing otherwise"},
    {"fen", 3, FenCommand, AnswerInAnalysis, "fen", "the position as FEN"},
    {"force", 5, ForceCommand, AnswerInAnalysis, "force", "play entered moves without answering"},
    {"genfens", 7, GenfensCommand, AfterAnalysis,
     "genfens N seed S book None|FILE", "N opening positions for data generation (OpenBench)"},
    {"go", 2, GoCommand, AfterAnalysis, "go", "think and move for the side to move (UCI clock words allowed)"},
    {"hard", 4, HardCommand, AnswerInAnalysis, "hard", "xboard: ponder on the expected reply after each move"},
    {"help", 4, HelpCommand, AnswerInAnalysis, "help", "this list"},
    {"hint", 4, NothingCommand, AnswerInAnalysis,
     "hint", "xboard: while pondering, the reply pondered on; nothing otherwise"},
    {"isready", 7, IsreadyCommand, AnswerInAnalysis, "isready", "answer readyok"},
    {"list", 1, ListCommand, AnswerInAnalysis, "list", "the legal moves"},
    {"level", 5, LevelCommand, AnswerInAnalysis, "level MPS BASE INC", "the increment per move (seconds)"},
    {"load", 2, LoadCommand, AfterAnalysis, "load FILE LINE", "set the position from a line of a file"},
    {"memory", 6, MemoryCommand, RestartAnalysis, "memory N", "xboard: the Hash option (megabytes in all)"},
    {"mirror", 2, MirrorCommand, RestartAnalysis, "mirror", "swap the colours and turn the board upside down"},
    {"mt", 2, MtCommand, AfterAnalysis, "mt FILE", "evaluation symmetry test over a file of positions"},
    {"name", 4, NothingCommand, AnswerInAnalysis, "name", "nothing (xboard)"},
    {"new", 3, NewCommand, RestartAnalysis, "new", "new game from the start position"},
    {"nopost", 6, NothingCommand, AnswerInAnalysis, "nopost", "nothing (xboard)"},
    {"nps", 3, NothingCommand, AnswerInAnalysis, "nps", "nothing (xboard)"},
    {"option", 6, OptionCommand, RestartAnalysis,
     "option NAME=VALUE", "xboard: set an option (option NAME presses a button)"},
    {"otim", 4, NothingCommand, AnswerInAnalysis, "otim", "nothing (xboard)"},
    {"perft", 2, PerftCommand, AfterAnalysis, "perft DEPTH", "count the move tree per root move"},
    {"ping", 4, PingCommand, AnswerInAnalysis, "ping N", "answer pong N"},
    {"ponderhit", 9, NothingCommand, AnswerInAnalysis,
     "ponderhit", "UCI: the pondered move was played (during a search)"},
    {"position", 8, PositionCommand, RestartAnalysis, "position startpos|fen F [moves ...]", "UCI: set the position"},
    {"post", 4, NothingCommand, AnswerInAnalysis, "post", "nothing (xboard)"},
    {"protover", 8, NothingCommand, AnswerInAnalysis, "protover N", "nothing (xboard)"},
    {"quit", 1, QuitCommand, AnswerInAnalysis, "quit", "leave"},
    {"random", 6, NothingCommand, AnswerInAnalysis, "random", "nothing (xboard)"},
    {"register", 8, NothingCommand, AnswerInAnalysis, "register", "nothing (UCI)"},
    {"rejected", 8, NothingCommand, AnswerInAnalysis, "rejected", "nothing (xboard)"},
    {"remove", 3, RemoveCommand, RestartAnalysis, "remove", "take back two moves"},
    {"rep", 3, RepCommand, AnswerInAnalysis, "rep", "how often the position has occurred"},
    {"result", 6, ResultCommand, RestartAnalysis, "result ...", "end of game: back to the start position"},
    {"sd", 2, SdCommand, AnswerInAnalysis, "sd DEPTH", "the following searches go no deeper, until new"},
    {"setboard", 8, SetboardCommand, RestartAnalysis, "setboard FEN", "set the position"},
    {"setoption", 8, SetoptionCommand, AnswerInAnalysis, "setoption name N [value V]", "UCI: set an option"},
    {"st", 2, StCommand, AnswerInAnalysis, "st SECONDS", "fixed time per move, until level"},
    {"stop", 4, NothingCommand, AnswerInAnalysis, "stop", "during a search: move now; ends an analysis"},
    {"tbverify", 8, TbverifyCommand, AfterAnalysis, "tbverify PATH", "compare the tablebase files under PATH with their published checksums"},
    {"test", 1, NothingCommand, AnswerInAnalysis, "test", "nothing"},
    {"time", 2, TimeCommand, AnswerInAnalysis, "time CENTISECONDS", "the engine's clock, for the next move's budget"},
    {"uci", 3, UciCommand, AfterAnalysis, "uci", "switch to UCI and identify"},
    {"ucinewgame", 10, UcinewgameCommand, RestartAnalysis,
     "ucinewgame", "forget the last game: empty hash tables, killers and history"},
    {"undo", 1, UndoCommand, RestartAnalysis, "undo", "take back one move"},
    {"variant", 7, VariantCommand, RestartAnalysis,
     "variant normal|fischerandom", "xboard: Chess960 off or on, until the next new"},
    {"white", 5, NothingCommand, AnswerInAnalysis, "white", "nothing (xboard)"},
    {"xboard", 6, XboardCommand, AfterAnalysis, "xboard", "switch to xboard and announce the features"},
};
// The header declares the table without a size, so the count can only be taken here, after the
// rows; a new row is counted by itself.
const int CommandCount = int(sizeof CommandTable / sizeof CommandTable[0]);

namespace {

void Prompt() {
  // In these modes a program reads the output, and a prompt would be mixed into the protocol's
  // lines.
  if (XboardMode || UciMode) return;
  Emit(GameBoard.side == White ? "White(" : "Black(");
  // ply counts single moves, and two of them share a number: plies 0 and 1 both show 1, ply 2
  // shows 2.
  EmitF("%d): ", GameBoard.ply / 2 + 1);
}

// A coordinate move text in form ("e2e4", "a7a8q"), whatever the position says of it.
bool LooksLikeMove(const char* line) {
  const auto square = [](const char* p) { return p[0] >= 'a' && p[0] <= 'h' && p[1] >= '1' && p[1] <= '8'; };
  const std::string_view text(line);
  // The length is tested before any square is read; on a shorter text, line + 2 could reach past
  // the terminating zero.
  if (text.size() != 4 && text.size() != 5) return false;
  if (!square(line) || !square(line + 2)) return false;
  // Only a small q, r, b or n may follow the squares. "e2e4q" passes, since the form alone counts
  // here, while "e7e8k" does not and goes on to the command table.
  return text.size() == 4 || std::string_view("qrbn").find(line[4]) != std::string_view::npos;
}

// Refuses or plays the move and, in a running game, has the engine reply. A refused move leaves
// the board and Limits as they were.
void PlayEnteredMove(const char* line, MoveCode move) {
  // HandleLine passes 0 for a text that merely looks like a move; it is caught first, so
  // IsLegalMove is asked about real move codes only.
  if (move == 0 || !IsLegalMove(GameBoard, move)) {
    if (XboardMode) EmitF("Illegal move: %s\n", line);
    else Emit("Incorrect move\n");
    return;
  }
  PlayGameMove(GameBoard, move);
  // A finished game is claimed, and not answered; UCI mode keeps its answer for every move.
  if (!UciMode && ClaimGameEnd()) return;
  // This comes after the claim above, so outside UCI mode the end of a game is claimed even when
  // the engine is not to reply.
  if (ForceMode || AnalysisRunning) return;
  // The whole set is replaced, so a depth or an infinite search left by an earlier command does
  // not carry over. It has to precede the budget start below, which it would otherwise wipe out.
  // That start is zero or negative: a line that arrived 30 ms ago gives -30, and the wait counts
  // against the budget.
  Limits = ClockLimits();
  // xboard's clock runs from the moment it sent the move.
  if (XboardMode) Limits.budgetStartMs = std::min(CommandLineArrivalMs() - NowMs(), 0);
  ThinkAndClaim(true);
  // Must follow the think, because the reply to ponder on belongs to the position after the
  // engine's move.
  PonderAfterMove();
}

}  // namespace

void ThinkAndClaim(bool useBook) {
  // Zero means no "sd" limit and must not reach the minimum, where it would cut the depth to 0.
  // Otherwise the smaller depth wins: with "sd 8", a depth of 12 becomes 8 and one of 5 stays.
  if (GameClock.depthLimit > 0) Limits.depth = std::min(Limits.depth, GameClock.depthLimit);
  if (UciMode) {
    // UCI's go searches the position last set and leaves it so: the front end sends the next.
    Board position = GameBoard;
    // A book move makes the search unnecessary; without useBook the book is not even asked. Either
    // way the move lands on the copy, not on GameBoard.
    if (!useBook || !PlayBookMove(position)) Think(position);
    return;
  }
  // Kept to tell afterwards whether a move was made at all: if neither the book nor the search
  // played one, the ply is unchanged and no end of the game is claimed.
  const int32_t plyBefore = GameBoard.ply;
  if (!useBook || !PlayBookMove(GameBoard)) Think(GameBoard);
  if (GameBoard.ply != plyBefore) ClaimGameEnd();
}

// Changes nothing on the board and runs no handler; it only says how the line is to be treated.
AnalysisUse AnalysisUseOf(const char* given) {
  // line points into this string, which therefore has to live until the function returns.
  const std::string text = CommandText(given);
  const char* line = text.c_str();
  // A wrong move such as "e2e5" in the start position counts as a move here too, because
  // HandleLine will treat it as one and refuse it.
  if (ParseMove(GameBoard, line) != 0 || LooksLikeMove(line)) return RestartAnalysis;
  // An option that cannot change during a search is set between the stop and the restart.
  if (MatchCommand(line, "setoption", 8)) return OptionActsDuringSearch(line) ? AnswerInAnalysis : RestartAnalysis;
  // The table has one answer per command word, but here it depends on the option named. This test
  // and the one for "setoption" therefore stand before the loop, which would return the row's
  // fixed answer.
  if (MatchCommand(line, "option", 6)) {
    std::string_view value;
    const OptionEntry* option = XboardOption(line, value);
    // An unknown option gives a null entry and is sent to the restart; the null test must stay in
    // front of the member access.
    return option != nullptr && option->duringSearch ? AnswerInAnalysis : RestartAnalysis;
  }
  // The same order as in HandleLine gives an abbreviation the use of the command it will run: "a"
  // finds "attacks" and is answered at once, "an" finds "analyze" and waits.
  for (const CommandEntry& entry : CommandTable)
    if (MatchCommand(line, entry.keyword, entry.minLength)) return entry.analysis;
  // An unknown command is answered as such.
  return AnswerInAnalysis;
}

bool HandleLine(const char* given) {
  // Blanks around the line and between its words are no part of the command.
  const std::string text = CommandText(given);
  const char* line = text.c_str();
  // The text is read against the current position, and a move takes precedence over any command
  // word.
  const MoveCode move = ParseMove(GameBoard, line);
  // Every move text is a move, so that the front end or the player hears of one that is wrong.
  if (move != 0 || LooksLikeMove(line)) {
    PlayEnteredMove(line, move);
    // A refused move also returns true, since false would end the command loop.
    return true;
  }
  for (const CommandEntry& entry : CommandTable) {
    if (MatchCommand(line, entry.keyword, entry.minLength)) {
      // The handler gets the whole line with the command word in front, so its first argument is
      // word 1 and not word 0.
      entry.handler(line);
      // Returning at the first match is what makes the row order decide between commands that
      // share an abbreviation.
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
  // Cleared on entry; a flag left over from an earlier loop would end this one after its first
  // command.
  QuitRequested = false;
  for (;;) {
    Prompt();
    const InputResult read = NextCommandLine(line);
    // The end of input ends the loop as "quit" does.
    if (read == InputEnd) return;
    // A refused line never reaches HandleLine; the loop prompts again and reads the next.
    if (read == InputRefused) continue;
    if (!HandleLine(line.c_str())) return;
  }
}

void HelpCommand(const char*) {
  Emit("Commands, each shortened to as few letters as the number says (the first command of the list\n"
       "that a shortening fits wins), and moves in coordinates (e2e4, e7e8q):\n");
  // Rows are printed in matching order, so a reader can work out which command a shortening
  // reaches. The column of 35 characters just fits the longest usage, that of "position"; a longer
  // one would push its own row out of line.
  for (const CommandEntry& entry : CommandTable)
    EmitF("  %-35s %2d  %s\n", entry.usage, entry.minLength, entry.summary);
}
