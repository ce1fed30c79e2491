// Quiescence search, principal-variation alpha-beta search and the root iteration, all on the
// one search board.
#include "search/search.h"

#include <algorithm>

#include "board/makemove.h"
#include "board/move.h"
#include "board/movegen.h"
#include "eval/eval.h"
#include "search/ordering.h"
#include "search/see.h"
#include "search/tablebases.h"
#include "search/threads.h"
#include "search/tt.h"
#include "shell/console.h"

namespace {

constexpr int NullReduction = 4;
constexpr int PollInterval = 1024;
constexpr int TbStoreDepthBonus = 6;

// Mated side to move at ply p scores p - MateScore.
constexpr int MatedScore(int ply) { return ply - MateScore; }

// A node budget is held to the node, not only at the poll's cadence. A helper thread reads no
// input and no budget: it shows its node count to the main thread instead.
inline void CountPoll() {
  const uint64_t nodes = NodeCount + QNodeCount;
  if (ThreadIndex != 0) {
    if (nodes % PollInterval == 0) PublishNodes();
  } else if (nodes % PollInterval == 0 || nodes >= Limits.nodes) {
    PollInput();
  }
}

// line = move followed by the child's line.
inline void LinkPv(PvLine& line, MoveCode move, const PvLine& child) {
  line.moves[0] = move;
  int count = child.count;
  if (count > PvCapacity - 1) count = PvCapacity - 1;
  for (int i = 0; i < count; i++) line.moves[i + 1] = child.moves[i];
  line.count = count + 1;
}

// A white pawn arriving on the seventh rank or a black one on the second.
inline bool IsPawnToSeventh(MoveCode move) {
  const int to = MoveTo(move);
  const int piece = MovePiece(move);
  return (piece == WhitePawn && Row(to) == 1) || (piece == BlackPawn && Row(to) == 6);
}

// One earlier occurrence since the last capture or pawn move counts as a draw; a null move on
// the way back gives no verdict, since the positions behind it were not reached by play.
inline bool IsRepetition(const Board& board) {
  int count = 1;
  for (int i = board.undoCount - 1; i >= 0; i--) {
    const UndoEntry& entry = board.undo[i];
    if (entry.move == 0) return false;
    if (entry.hashKey == board.hashKey) count++;
    if (MoveCaptured(entry.move) || PieceTypeOf(MovePiece(entry.move)) == Pawn || i == 0)
      return count >= 2;
  }
  return false;
}

}  // namespace

int Quiescence(int alpha, int beta, int ply, int q) {
  Board& board = SearchBoard;
  PvTable[ply].count = 0;
  QNodeCount++;
  CountPoll();
  if (ply >= MaxPly) return 0;

  const bool inCheck = board.checkers != 0;

  // stand pat
  if (!inCheck) {
    const int standPat = Evaluate(board, alpha, beta);
    if (standPat > alpha) {
      if (standPat >= beta) return beta;
      alpha = standPat;
    }
  }

  MoveList& list = PlyMoves[ply];
  if (inCheck) {
    GenerateAll(list, board);
  } else {
    GenerateCaptures(list, board);
    if (q <= 2) GenerateChecks(list, board);
  }
  ScoreMoves(list, board, 0, KillerMoves[ply]);

  int searched = 0;
  for (int start = 0; start < list.count; start++) {
    PickMove(list, start);
    const MoveCode move = list.entries[start].move;

    // exchange pruning: a tactical move's key already holds its exchange value
    if (!inCheck && q >= 1) {
      const int exchange = IsTactical(move) ? list.entries[start].sortKey - TacticalKey
                                            : StaticExchange(board, move);
      if (exchange < 0) continue;
    }

    MakeMove(board, move);
    searched++;
    const int score = -Quiescence(-beta, -alpha, ply + 1, q + 1);
    UnmakeMove(board);
    if (StopRequest != StopNone) return alpha;

    if (score > alpha) {
      LinkPv(PvTable[ply], move, PvTable[ply + 1]);
      alpha = score;
      if (alpha >= beta) break;
    }
  }

  if (inCheck && searched == 0) return MatedScore(ply);
  return alpha;
}

int AlphaBeta(int alpha, int beta, int depth, int ply, int afterNull) {
  Board& board = SearchBoard;
  PvTable[ply].count = 0;
  NodeCount++;
  CountPoll();
  if (ply >= MaxPly) return 0;

  // draws by material and repetition
  if (IsMaterialDraw(board)) return 0;
  if (!afterNull && IsRepetition(board)) return 0;

  // The slot of the null move's child loads while this node's own slot does.
  const bool inCheck = board.checkers != 0;
  const int side = board.side;
  const bool tryNull = !afterNull && !inCheck && depth >= 2 &&
                       board.pieceCount[MakePiece(Rook, side)] + board.pieceCount[MakePiece(Queen, side)] > 0;
  if (tryNull) PrefetchHash(KeyAfterNull(board));

  // transposition table
  MoveCode hashMove = 0;
  int marks = 0;
  TransEntry entry;
  if (ProbeHash(board, entry)) {
    hashMove = entry.move;
    marks = entry.marks;
    if (int(entry.depth) >= depth) {
      const int score = ScoreFromTable(entry.score, ply);
      if (entry.bound == BoundExact) return score;
      if (entry.bound == BoundUpper && score <= alpha) return alpha;
      if (entry.bound == BoundLower && score >= beta) return beta;
    }
  }

  // The hash move is searched first: its child's slot loads during the move generation.
  if (hashMove != 0 && (depth > 0 || inCheck)) PrefetchHash(KeyAfter(board, hashMove));

  // tablebases: after a capture or a pawn move, within the tables. A hit is exact at any depth;
  // it is stored deeper than searched so that it keeps its slot.
  if (TbProbePieces != 0 && board.fifty == 0 && depth >= TbProbeDepth && (board.castling & 15) == 0 &&
      PopCount(Occupancy(board)) <= TbProbePieces) {
    int score;
    if (ProbeWdl(board, ply, score)) {
      StoreHash(board, 0, std::min(depth + TbStoreDepthBonus, int(LastDepth)), score, BoundExact, marks, ply);
      return score;
    }
  }

  // horizon: the quiescence search counts this node itself
  if (!inCheck && depth <= 0) {
    NodeCount--;
    return Quiescence(alpha, beta, ply, 0);
  }

  // null move
  if (tryNull) {
    MakeNullMove(board);
    const int score = -AlphaBeta(-beta, -beta + 1, depth - NullReduction, ply + 1, 1);
    UnmakeNullMove(board);
    if (score >= beta) return beta;
    if (score <= ply - (MateScore - 2)) marks |= MarkMateThreat;
  }

  MoveList& list = PlyMoves[ply];
  GenerateAll(list, board);
  const MoveCode killer = KillerMoves[ply];
  ScoreMoves(list, board, hashMove, killer);

  MoveCode bestMove = 0;
  int bound = BoundUpper;
  int tried = 0;
  if (list.count > 0) PickMove(list, 0);
  for (int start = 0; start < list.count; start++) {
    const MoveCode move = list.entries[start].move;
    // (The hash move's child, when it comes first, has been asked for already.)
    if (start == 0 && move != hashMove) PrefetchHash(KeyAfter(board, move));
    // The next move is picked one step early (the list stays as it is while this move is
    // searched, so the pick is the same), and its child's slot loads during this move's search.
    if (start + 1 < list.count) {
      PickMove(list, start + 1);
      PrefetchHash(KeyAfter(board, list.entries[start + 1].move));
    }
    MakeMove(board, move);
    tried++;

    // extensions: check evasions and pawns reaching the seventh rank keep the depth
    int newDepth = depth - 1;
    if (inCheck || IsPawnToSeventh(move)) newDepth = depth;

    // late-move reduction by one ply
    if (!inCheck && depth >= 3 && board.checkers == 0 && !IsTactical(move) && tried >= 3 &&
        move != killer)
      newDepth--;

    int score;
    if (tried == 1) {
      score = -AlphaBeta(-beta, -alpha, newDepth, ply + 1, 0);
    } else {
      score = -AlphaBeta(-alpha - 1, -alpha, newDepth, ply + 1, 0);
      if (score > alpha) {
        const bool reduced = newDepth < depth - 1;
        if (score >= beta) {
          if (reduced) score = -AlphaBeta(-beta, -alpha, newDepth + 1, ply + 1, 0);
        } else {
          score = -AlphaBeta(-beta, -alpha, newDepth, ply + 1, 0);
          if (reduced && score > alpha) score = -AlphaBeta(-beta, -alpha, newDepth + 1, ply + 1, 0);
        }
      }
    }
    UnmakeMove(board);
    if (StopRequest != StopNone) return alpha;

    if (score > alpha) {
      bestMove = move;
      UpdateHistory(move, depth);
      bound = BoundExact;
      LinkPv(PvTable[ply], move, PvTable[ply + 1]);
      alpha = score;
      if (alpha >= beta) {
        bound = BoundLower;
        if (!IsTactical(move)) KillerMoves[ply] = move;
        break;
      }
    }
  }

  if (inCheck && tried == 1 && alpha < beta) marks |= MarkSingleReply;
  int result;
  if (tried == 0) result = inCheck ? MatedScore(ply) : 0;
  else if (board.fifty >= 100) result = 0;
  else result = alpha;

  StoreHash(board, bestMove, depth, result, bound, marks, ply);
  return result;
}

namespace {

void ReportCurrentMove(MoveCode move, int number) {
  if (ThreadIndex == 0 && UciMode && NowMs() - SearchStartTicks > 1000) {
    char text[MoveTextSize];
    EmitF("info currmove %s currmovenumber %d\n", MoveToText(move, text), number);
  }
}

// The last iteration's lines are searched first, in their order: the sooner the lines are
// found, the higher the bound that the other moves are searched with.
void TryLinesFirst(MoveList& list, int lines) {
  constexpr int LineKey = HashMoveKey + MultiPvCapacity;
  lines = std::min(lines, MultiPvCapacity);
  for (int i = 0; i < list.count; i++) {
    for (int rank = 0; rank < lines && MultiPvTable[rank].line.count > 0; rank++)
      if (MultiPvTable[rank].line.moves[0] == list.entries[i].move) list.entries[i].sortKey = LineKey - rank;
  }
}

// The root with several lines. Every move is searched with its lower bound at the score of the
// last of the best lines found so far (none while fewer are known): a move that enters the lines
// comes back with its own exact score, any other with an upper bound no higher than that one.
// The upper bound is the aspiration window's, which is the main line's: a move that reaches it is
// searched again at once without one, and so is every move after it. So the iteration never
// fails high or low, and the score it returns, the best line's, is exact. No move cuts the others
// off here, so the root leaves no killer.
//
// The table is kept in two parts: the lines first, best first (the first found first among equal
// scores), then the other moves, each below the last line. A line that a better move pushes out
// keeps its exact score as the first of the others.
int SearchRootLines(Board& board, MoveList& list, int beta, int depth, int lines, int marks) {
  lines = std::min({lines, list.count, MultiPvCapacity});
  int known = 0;
  int recorded = 0;
  MoveCode bestMove = 0;
  for (int start = 0; start < list.count; start++) {
    PickMove(list, start);
    const MoveCode move = list.entries[start].move;
    MakeMove(board, move);
    ReportCurrentMove(move, start + 1);

    // extensions: checking moves and pawns reaching the seventh rank keep the depth
    int newDepth = depth - 1;
    if (board.checkers != 0 || IsPawnToSeventh(move)) newDepth = depth;

    const int floor = known < lines ? -InfScore : MultiPvTable[lines - 1].score;
    int score;
    if (known < lines) {
      score = -AlphaBeta(-beta, InfScore, newDepth, 1, 0);
    } else {
      score = -AlphaBeta(-floor - 1, -floor, newDepth, 1, 0);
      if (score > floor) score = -AlphaBeta(-beta, -floor, newDepth, 1, 0);
    }
    if (score >= beta && beta < InfScore) {
      beta = InfScore;
      score = -AlphaBeta(-beta, -floor, newDepth, 1, 0);
    }
    UnmakeMove(board);
    if (StopRequest != StopNone) {
      // The lines of a stopped iteration are not yet the best ones: none may be shown.
      ClearMultiPvTable();
      return floor;
    }

    // A new line goes to its place among the lines, the records after it one place on (the
    // last record drops out of a full table); a bound goes to the end.
    int at = recorded;
    if (score > floor) {
      at = 0;
      while (at < known && MultiPvTable[at].score >= score) at++;
      known = std::min(known + 1, lines);
    }
    if (at == MultiPvCapacity) continue;
    recorded = std::min(recorded + 1, int(MultiPvCapacity));
    for (int i = recorded - 1; i > at; i--) MultiPvTable[i] = MultiPvTable[i - 1];
    MultiPvEntry& record = MultiPvTable[at];
    record.score = score;
    LinkPv(record.line, move, PvTable[1]);
    if (score > floor && at == 0) {
      bestMove = move;
      UpdateHistory(move, depth);
      PvTable[0] = record.line;
    }
  }

  const int best = MultiPvTable[0].score;
  StoreHash(board, bestMove, depth, best, BoundExact, marks, 0);
  return best;
}

}  // namespace

int SearchRoot(const Board& position, int alpha, int beta, int depth, int lines) {
  Board& board = SearchBoard;
  board = position;
  const bool inCheck = board.checkers != 0;
  // Only the main thread's root searches age the table; the helpers store under its age.
  if (ThreadIndex == 0) HashAge.store(uint8_t(HashAge + 1), std::memory_order_relaxed);
  PvTable[0].count = 0;
  NodeCount++;

  MoveCode hashMove = 0;
  int marks = 0;
  TransEntry entry;
  if (ProbeHash(board, entry)) {
    hashMove = entry.move;
    marks = entry.marks;
  }

  MoveList& list = PlyMoves[0];
  GenerateAll(list, board);
  KeepRootMoves(list);
  ScoreMoves(list, board, hashMove, KillerMoves[0]);
  if (lines > 1) TryLinesFirst(list, lines);
  ClearMultiPvTable();

  MoveCode bestMove = 0;
  int bound = BoundUpper;
  int tried = 0;
  if (list.count == 0) {
    const int score = inCheck ? -MateScore : 0;
    StoreHash(board, 0, depth, score, BoundUpper, marks, 0);
    return score;
  }
  if (lines > 1) return SearchRootLines(board, list, beta, depth, lines, marks);

  for (int start = 0; start < list.count; start++) {
    PickMove(list, start);
    const MoveCode move = list.entries[start].move;
    MakeMove(board, move);
    tried++;

    ReportCurrentMove(move, tried);

    // extensions: checking moves and pawns reaching the seventh rank keep the depth
    int newDepth = depth - 1;
    if (board.checkers != 0 || IsPawnToSeventh(move)) newDepth = depth;

    int score;
    if (tried == 1) {
      score = -AlphaBeta(-beta, -alpha, newDepth, 1, 0);
    } else {
      score = -AlphaBeta(-alpha - 1, -alpha, newDepth, 1, 0);
      if (score > alpha && score < beta) score = -AlphaBeta(-beta, -alpha, newDepth, 1, 0);
    }
    UnmakeMove(board);
    if (StopRequest != StopNone) return alpha;

    if (tried == 1) {
      bestMove = move;
      LinkPv(PvTable[0], move, PvTable[1]);
    }
    if (tried < MultiPvCapacity) {
      MultiPvEntry& record = MultiPvTable[tried - 1];
      record.score = score;
      LinkPv(record.line, move, PvTable[1]);
    }
    if (score > alpha) {
      bestMove = move;
      UpdateHistory(move, depth);
      bound = BoundExact;
      LinkPv(PvTable[0], move, PvTable[1]);
      alpha = score;
      if (alpha >= beta) {
        bound = BoundLower;
        if (!IsTactical(move)) KillerMoves[0] = move;
        break;
      }
    }
  }

  StoreHash(board, bestMove, depth, alpha, bound, marks, 0);
  return alpha;
}

void ClearMultiPvTable() {
  for (MultiPvEntry& record : MultiPvTable) {
    record.score = -InfScore;
    record.line.count = 0;
  }
}

namespace {

// Leaves in the list only the moves of the given set, unless none of them is in it.
void KeepListed(MoveList& list, const MoveCode* moves, int count) {
  if (count == 0) return;
  const auto listed = [&](MoveCode move) { return std::find(moves, moves + count, move) != moves + count; };
  int kept = 0;
  for (int i = 0; i < list.count; i++) kept += listed(list.entries[i].move);
  // Moves that are not legal here leave nothing to choose from: then every move counts.
  if (kept == 0) return;
  kept = 0;
  for (int i = 0; i < list.count; i++)
    if (listed(list.entries[i].move)) list.entries[kept++] = list.entries[i];
  list.count = kept;
}

}  // namespace

void KeepRootMoves(MoveList& list) {
  KeepListed(list, Limits.rootMoves, Limits.rootMoveCount);
  // The tables' best moves were chosen among the searchmoves, when there are any.
  KeepListed(list, TbBestRootMoves, TbBestRootCount);
}
