// The UCI command set.
#include <algorithm>
#include <cstring>
#include <string>

#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "search/ordering.h"
#include "search/state.h"
#include "search/threads.h"
#include "search/tt.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/options.h"
#include "shell/version.h"

namespace {

// Placement, side, castling, en passant, fifty-move count and move number.
constexpr int FenFields = 6;

// Plays the move words of a position command from word n on. A word that is no legal move ends
// the list: the moves before it stand, it and the rest are ignored, and one line says so.
void PlayMoveWords(const char* line, int n) {
  for (;; n++) {
    const std::string_view word = NthWord(line, n);
    if (word.empty()) return;
    const std::string text(word);
    const MoveCode move = ParseMove(GameBoard, text.c_str());
    if (move == 0 || !IsLegalMove(GameBoard, move)) {
      EmitF(UciMode ? "info string illegal move %s ignored with the moves after it\n"
                    : "Illegal move %s ignored with the moves after it\n",
            text.c_str());
      return;
    }
    PlayGameMove(GameBoard, move);
  }
}

void RefusePositionLine(const char* why) {
  EmitF(UciMode ? "info string position refused: %s\n" : "Position refused: %s\n", why);
}

}  // namespace

void UciCommand(const char*) {
  UciMode = 1;
  XboardMode = 0;
  EmitF("id name %s\n", EngineName);
  Emit("id author Quillane\n");
  PrintUciOptions();
  Emit("uciok\n");
}

void IsreadyCommand(const char*) { Emit("readyok\n"); }

void SetoptionCommand(const char* line) { SetOptionLine(line); }

void UcinewgameCommand(const char*) { ForgetGames(); }

void PositionCommand(const char* line) {
  const std::string_view how = NthWord(line, 1);
  if (how == "startpos") {
    const std::string_view third = NthWord(line, 2);
    if (!third.empty() && third != "moves") return RefusePositionLine("the word after startpos is not moves");
    SetGameStart();
    PlayMoveWords(line, 3);
  } else if (how == "fen") {
    // The FEN is the words up to "moves", at most its six fields (fewer are defaulted).
    std::string fen;
    int n = 2;
    for (;; n++) {
      const std::string_view word = NthWord(line, n);
      if (word.empty() || word == "moves") break;
      if (n - 2 == FenFields) return RefusePositionLine("the word after the FEN is not moves");
      if (!fen.empty()) fen += ' ';
      fen += word;
    }
    if (!SetGamePosition(fen.c_str())) return;
    PlayMoveWords(line, n + 1);
  } else {
    RefusePositionLine(how.empty() ? "no position given" : "startpos or fen expected");
  }
}
