// The command loop and its ordered command table.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string_view>

#include "shell/game.h"

using CommandHandler = void (*)(const char* line);

// What a line does when it arrives during an analysis: answered at once with the analysis going
// on (it only asks or sets), the analysis restarted on the position it leaves (a move, a new
// position), or kept until the analysis ends (it starts other work).
enum AnalysisUse : uint8_t { AnswerInAnalysis, RestartAnalysis, AfterAnalysis };

struct CommandEntry {
  const char* keyword;
  int minLength;
  CommandHandler handler;
  AnalysisUse analysis;
  const char* usage;    // the command with its arguments, as help and the README show it
  const char* summary;  // what it does, in a few words (help)
};

// Every command, in the order in which an abbreviation is matched.
extern const CommandEntry CommandTable[];
extern const int CommandCount;

// Reads and obeys command lines until "quit" or the end of input.
void CommandLoop();
// Handles one input line (a move or a command; blanks and tabs around it and between its words
// aside); false when it was "quit".
bool HandleLine(const char* line);
// What the line does during an analysis ("exit", "stop" and "quit" end it before this is asked).
AnalysisUse AnalysisUseOf(const char* line);

// Thinks on the game board (or plays a book move): outside UCI mode its move is played and the end of the game that the
// move made is claimed; UCI's go leaves the position as it was set.
// A game's think (useBook: one on the clock) is answered from the opening book while it has a move.
void ThinkAndClaim(bool useBook);
// After the engine's move in an xboard game with pondering on ("hard"): ponders on the reply it
// expects, and goes on pondering after each move that the pondering turned into; returns when the
// opponent's move differs (it waits in the pending lines), on any other command and at the end
// of the game. Does nothing when pondering is off or no reply is expected.
void PonderAfterMove();

// On while the analysis runs: a move entered then is played without a reply, and the analysis
// goes on from the new position.
extern bool AnalysisRunning;

// Handlers of the xboard commands.
void XboardCommand(const char* line);
void NewCommand(const char* line);
void ForceCommand(const char* line);
void OptionCommand(const char* line);
void MemoryCommand(const char* line);
void CoresCommand(const char* line);
void GoCommand(const char* line);
void UndoCommand(const char* line);
void RemoveCommand(const char* line);
void ResultCommand(const char* line);
void SetboardCommand(const char* line);
void VariantCommand(const char* line);
void PingCommand(const char* line);
void AnalyzeCommand(const char* line);
void HardCommand(const char* line);
void EasyCommand(const char* line);
void EgtpathCommand(const char* line);
// "bk": the book moves of the game position with their shares of the weights, a line each, then an
// empty line; nothing at all while no book file is set.
void BookCommand(const char* line);

// Handlers of the UCI commands.
void UciCommand(const char* line);
void IsreadyCommand(const char* line);
void SetoptionCommand(const char* line);
void PositionCommand(const char* line);
void UcinewgameCommand(const char* line);

// Handlers of the test and diagnostic commands.
void EpdtestCommand(const char* line);
// "annotate FILE [SECONDS] [options]" (tools/annotate.h).
void AnnotateCommand(const char* line);
void LoadCommand(const char* line);
// "genfens N seed S book <None|FILE> [extra]" (tools/genfens.cpp): N opening positions for data
// generation, each printed as "info string genfens FEN", the same ones for the same seed.
void GenfensCommand(const char* line);
void EvalCommand(const char* line);
void MirrorCommand(const char* line);
void MtCommand(const char* line);
void AttacksCommand(const char* line);
void BoardCommand(const char* line);
void ListCommand(const char* line);
void RepCommand(const char* line);
void FenCommand(const char* line);
// "perft DEPTH": the count of each root move of the game board, then the total, time and speed.
// Between root moves and within them it reads the waiting input: "stop" or "exit" end the count
// with no summary, "quit" and the end of input the process; other lines wait for the command loop.
void PerftCommand(const char* line);
// The count of PerftCommand to the depth word; in UCI form a "MOVE: COUNT" line per root move, an
// empty line and "Nodes searched: N" ("go perft N"). A word that is no whole number from 1 to
// MaxPerftDepth is refused with one line, and nothing is counted.
void CountPerft(std::string_view depthWord, bool uciForm);
void HelpCommand(const char* line);
