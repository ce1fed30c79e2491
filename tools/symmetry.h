// Evaluation symmetry: a position and its colour-mirrored twin must score alike for the side to
// move. The checker takes the evaluator as a parameter so that a faulty one can be fed to it.
#pragma once

#include "board/board.h"
#include "eval/eval.h"

using Evaluator = int (*)(const Board& board, int alpha, int beta);

// Evaluates with the full window (e1), mirrors the board in place and evaluates again (e2).
// The board is left mirrored.
bool EvaluationIsSymmetric(Board& board, int& e1, int& e2, Evaluator evaluate = Evaluate);

// The "mt FILE" test: every line of the file (each taken whole; blank ones skipped, one longer than
// MaxFileLineBytes skipped with a line that says so) is printed, read as FEN into the board and
// checked; the first asymmetric position is reported with both scores and ends the test. Without
// a file name nothing happens; what is not a regular file is not read. The board is left as the
// last position read, mirrored. Before each line, and inside a very long one, mayGoOn, when
// given, can end the test. With chess960 the lines are read as Chess960 positions (ReadEpd).
void MirrorTestFile(Board& board, const char* fileName, Evaluator evaluate = Evaluate,
                    bool (*mayGoOn)() = nullptr, bool chess960 = false);
