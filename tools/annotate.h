// Game annotation: each position of the games of a PGN file searched, and the games written back
// with the engine's judgement of every move ([%eval] comments, mistake marks, better lines).
#pragma once

#include <string>
#include <vector>

struct AnnotateSettings {
  std::string inputFile;
  std::string outputFile;  // empty: standard output
  double seconds = 1.0;    // a position, unless a depth is given
  int depth = 0;           // above 0: every position searched to this depth, without a time limit
  int fromMove = 1;        // the first move number annotated
  bool white = true;       // the sides whose moves are annotated
  bool black = true;
  int threads = 0;         // above 0: the search threads (as the Threads option)
  int hashMegabytes = 0;   // above 0: the hash tables' size (as the Hash option)
};

// The words after "annotate": the file first, then the options (--time S, --depth N, --from N,
// --side white|black|both, --threads N, --hash MB, --out FILE, each also with = before its
// value); a lone number after the file is the seconds a position. False, and the reason, when a
// word does not read; the settings are then not to be used.
bool ReadAnnotateWords(const std::vector<std::string>& words, AnnotateSettings& settings, std::string& fault);

// The mark of a move by the mover's scores (centipawns, mates as the search scores them) of the
// best move and of the move played: 0 (none), 6 (?!), 2 (?) or 4 (??).
int MistakeNag(int bestScore, int playedScore);
// A score of the side to move as [%eval] writes it: pawns from White's side ("0.31", "-1.20"), a
// mate as "#N" (White mates in N moves) or "#-N"; the score is of the move that leads to the
// position the text describes, so a mate in one shows as #0, the mate on the board.
std::string EvalText(int score, bool whiteMoved);

// "tavin annotate ...": reads the arguments (and the engine options given before the command:
// hash megabytes, threads, tablebase path, each 0 or nullptr when not given), starts the engine
// and annotates. Returns the process's exit code: 0 when every game read, 1 when some game had an
// error, 2 for arguments or a file that cannot be used (then nothing is written) or output that
// cannot be written, 130 when interrupted (the games done so far are written).
int AnnotateFromArguments(int argc, char** argv, int hashMegabytes, int threads, const char* syzygyPath);

// The console command "annotate FILE [SECONDS] [options]": the same run, the games printed.
void AnnotateCommand(const char* line);
