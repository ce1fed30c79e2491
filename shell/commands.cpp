// The command loop: prompt, move input and the ordered command table.
#include "shell/commands.h"

#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "search/state.h"
#include "search/think.h"
#include "shell/console.h"
#include "shell/poll.h"



namespace {

bool QuitRequested = false;

void NothingCommand(const char*) {}
void QuitCommand(const char*) { QuitRequested = true; }
void TimeCmd(const char* line) { TimeCommand(line); }
void LevelCmd(const char* line) { LevelCommand(line); }
void StCmd(const char* line) { StCommand(line); }

// The first entry that accepts the command word wins, so the order decides abbreviations:
// "a" is "attacks" because "analyze" needs two letters, and "u" is "undo" because "uci" needs
// three. Keep the rows in this order.
const CommandEntry CommandTable[] = {
    {"?", 1, NothingCommand},
    {"accepted", 8, NothingCommand},
    {"analyze", 2, AnalyzeCommand},
    {"attacks", 1, AttacksCommand},
    {"board", 1, BoardCommand},
    {"computer", 4, NothingCommand},
    {"debug", 5, NothingCommand},
    {"easy", 4, NothingCommand},
    {"epdtest", 3, EpdtestCommand},
    {"eval", 1, EvalCommand},
    {"fen", 3, FenCommand},
    {"force", 5, ForceCommand},
    {"go", 2, GoCommand},
    {"hard", 4, NothingCommand},
    {"isready", 7, IsreadyCommand},
    {"list", 1, ListCommand},
    {"level", 5, LevelCmd},
    {"load", 2, LoadCommand},
    {"mirror", 2, MirrorCommand},
    {"mt", 2, MtCommand},
    {"name", 4, NothingCommand},
    {"new", 3, NewCommand},
    {"perft", 2, PerftCmd},
    {"ping", 4, PingCommand},
    {"ponderhit", 9, NothingCommand},
    {"position", 8, PositionCommand},
    {"post", 4, NothingCommand},
    {"protover", 8, NothingCommand},
    {"quit", 1, QuitCommand},
    {"random", 6, NothingCommand},
    {"register", 8, NothingCommand},
    {"remove", 3, RemoveCommand},
    {"rep", 3, RepCommand},
    {"result", 6, ResultCommand},
    {"setboard", 8, SetboardCommand},
    {"setoption", 8, SetoptionCommand},
    {"st", 2, StCmd},
    {"stop", 4, NothingCommand},
    {"test", 1, NothingCommand},
    {"time", 2, TimeCmd},
    {"uci", 3, UciCommand},
    {"ucinewgame", 10, UcinewgameCommand},
    {"undo", 1, UndoCommand},
    {"xboard", 6, XboardCommand},
};

void Prompt() {
  if (XboardMode || UciMode) return;
  Emit(GameBoard.side == White ? "White(" : "Black(");
  EmitF("%d): ", GameBoard.ply / 2 + 1);
}

}  // namespace

bool HandleLine(const char* line) {
  const MoveCode move = ParseMove(GameBoard, line);
  if (move != 0) {
    if (!IsLegalMove(GameBoard, move)) {
      Emit("Incorrect move\n");
      return true;
    }
    PlayGameMove(GameBoard, move);
    if (!ForceMode) Think(GameBoard);
    return true;
  }
  for (const CommandEntry& entry : CommandTable) {
    if (MatchCommand(line, entry.keyword, entry.minLength)) {
      entry.handler(line);
      return !QuitRequested;
    }
  }
  EmitF("Unknown command: %s\n", line);
  return true;
}

void CommandLoop() {
  char line[InputLineSize];
  QuitRequested = false;
  for (;;) {
    Prompt();
    // The end of input ends the loop as "quit" does.
    if (!ReadInputLine(line)) return;
    if (!HandleLine(line)) return;
  }
}
