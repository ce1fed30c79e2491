// Small helpers shared by the search tests: positions from FEN and moves from coordinate text.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "board/board.h"
#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"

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
