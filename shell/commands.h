// The command loop, its ordered command table and the game board it owns.
#pragma once

#include "board/board.h"

extern Board GameBoard;

using CommandHandler = void (*)(const char* line);
struct CommandEntry {
  const char* keyword;
  int minLength;
  CommandHandler handler;
};

// Reads and obeys command lines until "quit" or the end of input.
void CommandLoop();
// Handles one input line (a move or a command); false when it was "quit".
bool HandleLine(const char* line);

// Handlers of the xboard commands.
void XboardCommand(const char* line);
void NewCommand(const char* line);
void ForceCommand(const char* line);
void GoCommand(const char* line);
void UndoCommand(const char* line);
void RemoveCommand(const char* line);
void ResultCommand(const char* line);
void SetboardCommand(const char* line);
void PingCommand(const char* line);
void AnalyzeCommand(const char* line);

// Handlers of the UCI commands.
void UciCommand(const char* line);
void IsreadyCommand(const char* line);
void SetoptionCommand(const char* line);
void PositionCommand(const char* line);
void UcinewgameCommand(const char* line);

// Handlers of the test and diagnostic commands.
void EpdtestCommand(const char* line);
void LoadCommand(const char* line);
void EvalCommand(const char* line);
void MirrorCommand(const char* line);
void MtCommand(const char* line);
void AttacksCommand(const char* line);
void BoardCommand(const char* line);
void ListCommand(const char* line);
void RepCommand(const char* line);
void FenCommand(const char* line);
void PerftCmd(const char* line);
