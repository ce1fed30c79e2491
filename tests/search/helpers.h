// Small helpers shared by the search tests: positions from FEN, moves from coordinate text, and a
// quiet standard input for thinks that poll.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "board/board.h"
#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "shell/console.h"

inline Board FromFen(const char* fen) {
  Board board;
  EXPECT_TRUE(ReadFen(board, fen)) << fen;
  return board;
}

// The legal move of the position written as text; fails the test when there is none.
inline MoveCode LegalMove(const Board& board, const char* text) {
  MoveList list;
  GenerateAll(list, board);
  char buffer[MoveTextSize];
  for (int i = 0; i < list.count; i++)
    if (std::string(MoveToText(list.entries[i].move, buffer)) == text) return list.entries[i].move;
  ADD_FAILURE() << "no legal move " << text << " in " << WriteFen(board);
  return 0;
}

inline void PlayMoves(Board& board, std::initializer_list<const char*> moves) {
  for (const char* text : moves) MakeMove(board, LegalMove(board, text));
}

inline std::string MoveText(MoveCode move) {
  char buffer[MoveTextSize];
  return move ? MoveToText(move, buffer) : "none";
}

#ifndef _WIN32
#include <unistd.h>

// For a think that polls: standard input is an open pipe with nothing in it, so the poll finds
// no line (and no end of input, which would end the process as "quit" does).
class QuietInput {
 public:
  QuietInput() {
    int ends[2];
    if (pipe(ends) != 0) return;
    saved_ = dup(STDIN_FILENO);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
    writeEnd_ = ends[1];
    savedPipe_ = InputIsPipe;
    InputIsPipe = 1;
  }
  ~QuietInput() {
    if (saved_ < 0) return;
    dup2(saved_, STDIN_FILENO);
    close(saved_);
    close(writeEnd_);
    InputIsPipe = savedPipe_;
  }
  bool Ready() const { return saved_ >= 0; }

 private:
  int saved_ = -1;
  int writeEnd_ = -1;
  int savedPipe_ = 0;
};
#endif
