// The annotation run: the arguments, the searches of each position, the annotated games, the
// progress line and the interruption.
#include "tools/annotate.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/bitboard.h"
#include "board/makemove.h"
#include "platform/platform.h"
#include "search/deepening.h"
#include "search/state.h"
#include "search/tablebases.h"
#include "search/threads.h"
#include "search/tt.h"
#include "shell/commands.h"
#include "shell/console.h"
#include "shell/input.h"
#include "shell/options.h"
#include "shell/version.h"
#include "tools/pgn.h"
#include "tools/progress.h"

namespace {

// The bars of the mistake marks, in centipawns of the mover's score lost; scores count only
// within VerdictCap (a mate or a tablebase win is worth no more than ten pawns here), and a move
// after which the mover still stands WinningScore or better is no mistake, however much it lost.
constexpr int DubiousDrop = 50;
constexpr int MistakeDrop = 100;
constexpr int BlunderDrop = 300;
constexpr int WinningScore = 300;
constexpr int VerdictCap = 1000;
// The better line after a mistake: this many plies of the main line at most.
constexpr int VariationPlies = 10;
// A search to a fixed depth also ends after this many nodes (with the depths it completed): in
// positions of many checks (two queens against a king) the check extensions can make a few plies
// take many minutes. One thread counts the same nodes each time, so the run stays repeatable.
constexpr uint64_t DepthNodeBudget = 20'000'000;
// Of the time left for a position, the share of the search of every move; the rest is for the
// search of the move played when it is another (unused time goes to the next position).
constexpr double BestSearchShare = 0.8;

volatile int Interrupted = 0;

const char* const AnnotateUsage =
    "usage: tavin annotate FILE.pgn [--time SECONDS | --depth N] [--from MOVE] [--side white|black|both]\n"
    "                      [--threads N] [--hash MB] [--out FILE]\n";
const char* const ConsoleUsage =
    "usage: annotate FILE [SECONDS] [--depth N] [--from MOVE] [--side white|black|both] [--threads N] [--hash MB] "
    "[--out FILE]\n";

// A message of the run: on standard error from the command line, at the console otherwise.
void Report(const std::string& message, bool commandLine) {
  if (commandLine) fprintf(stderr, "tavin: annotate: %s\n", message.c_str());
  else EmitF("annotate: %s\n", message.c_str());
}

// A run that cannot start (its arguments, its file): the message and the usage.
void RefuseRun(const std::string& message, bool commandLine) {
  Report(message, commandLine);
  if (commandLine) fputs(AnnotateUsage, stderr);
  else Emit(ConsoleUsage);
}

void InterruptHandler() {
  Interrupted = 1;
  StopRequest = StopAbort;
}

// The scores of the iterations that ended inside their windows, by depth.
struct DepthScores {
  int32_t score[LastDepth + 1];
  int deepest = 0;
};

bool RecordIteration(const IterationInfo& info, void* context) {
  DepthScores& scores = *static_cast<DepthScores*>(context);
  if (info.inWindow && info.depth <= LastDepth) {
    scores.score[info.depth] = info.score;
    scores.deepest = std::max(scores.deepest, info.depth);
  }
  return false;
}

// One search of the position: to the depth, or until the deadline (ms of the process clock); a
// search that completed no iteration in its time is given depth 1. False when interrupted.
bool SearchPosition(const Board& position, const AnnotateSettings& settings, int lastDepth, int32_t deadline,
                    MoveCode onlyMove, DepthScores& scores, PvLine& line) {
  if (Interrupted) return false;
  for (int attempt = 0; attempt < 2 && scores.deepest == 0; attempt++) {
    Limits = SearchLimitSet{};
    if (onlyMove != 0) {
      Limits.rootMoveCount = 1;
      Limits.rootMoves[0] = onlyMove;
    }
    DeepeningPlan plan;
    plan.mode = ModeEpdTest;  // the console's exit and quit are obeyed, as in an EPD run
    plan.lastDepth = attempt == 0 ? lastDepth : 1;
    plan.afterIteration = RecordIteration;
    plan.context = &scores;
    if (attempt == 0 && settings.depth == 0) Limits.hardMs = std::max(1, deadline - NowMs());
    if (attempt == 0 && settings.depth > 0) Limits.nodes = DepthNodeBudget;
    RunSearch(position, plan);
    if (Interrupted || StopRequest == StopAbort) {
      Interrupted = 1;
      Limits = SearchLimitSet{};
      return false;
    }
  }
  line = BestPv;
  Limits = SearchLimitSet{};
  return true;
}

// What the engine says of one move.
struct MoveJudgement {
  bool judged = false;
  int nag = 0;
  std::string eval;       // the [%eval] text
  std::string variation;  // after a mistake: the better line, in parentheses
};

// Judges the move played in the position: the search of every move, and when it chose another,
// the search of the move played to the same depth; both scores are then taken at the deepest
// depth that both completed. False when interrupted.
bool JudgeMove(const Board& position, MoveCode played, const AnnotateSettings& settings, int32_t deadline,
               MoveJudgement& judgement) {
  const int lastDepth = settings.depth > 0 ? settings.depth : LastDepth;
  DepthScores all, own;
  PvLine bestLine, ownLine;
  const int32_t now = NowMs();
  const int32_t share = now + int32_t(std::max(0, deadline - now) * BestSearchShare);
  if (!SearchPosition(position, settings, lastDepth, share, 0, all, bestLine)) return false;
  int bestScore = all.score[all.deepest];
  int playedScore = bestScore;
  if (bestLine.count == 0 || bestLine.moves[0] != played) {
    if (!SearchPosition(position, settings, all.deepest, deadline, played, own, ownLine)) return false;
    const int depth = std::min(all.deepest, own.deepest);
    bestScore = all.score[depth];
    playedScore = own.score[depth];
  }
  const bool whiteMoved = position.side == White;
  judgement.judged = true;
  judgement.eval = "[%eval " + EvalText(playedScore, whiteMoved) + "]";
  judgement.nag = bestLine.count > 0 && bestLine.moves[0] != played ? MistakeNag(bestScore, playedScore) : 0;
  if (judgement.nag != 0) {
    const std::string comment = "[%eval " + EvalText(bestScore, whiteMoved) + "]";
    judgement.variation =
        "(" + PgnLine(position, bestLine.moves, std::min(bestLine.count, VariationPlies), comment) + ")";
  }
  return true;
}

// Where the annotation goes: a file (standard output on the command line), or the console
// (standard output and the log).
struct AnnotateOutput {
  FILE* file = nullptr;
  // False when the text could not be written (a full disk, a reader that has gone).
  bool Write(const std::string& text) const {
    if (file == nullptr) {
      Emit(text.c_str());
      return true;
    }
    return fputs(text.c_str(), file) >= 0 && fflush(file) == 0;
  }
  // The reader of a pipe has gone (as "| head" does): nothing written from now on would arrive.
  bool ReaderGone() const {
    return file != nullptr && StreamReaderGone(file);
  }
};

bool Annotated(const AnnotateSettings& settings, int ply) {
  const bool white = ply % 2 == 0;
  return (white ? settings.white : settings.black) && ply / 2 + 1 >= settings.fromMove;
}

// The first ply of the game (the FEN's move number and side), 0 when it cannot be played.
int StartPly(const PgnGame& game) {
  Board board;
  std::string fault;
  return GameStartPosition(game, board, fault) ? board.ply : 0;
}

int AnnotatedMoveCount(const PgnGame& game, const AnnotateSettings& settings) {
  int ply = StartPly(game), count = 0;
  for (const PgnItem& item : game.items)
    if (item.kind == PgnMove) count += Annotated(settings, ply++);
  return count;
}

std::string Clock(int32_t ms) {
  const int seconds = std::max(0, ms) / 1000;
  char text[32];
  snprintf(text, sizeof text, "%d:%02d", seconds / 60, seconds % 60);
  return text;
}

// The game with the judgements after its moves: the mark, then the eval comment after the move
// and its own NAGs, the better line after its own comments and variations.
PgnGame AnnotatedGame(const PgnGame& game, const std::vector<MoveJudgement>& judgements, const std::string& annotator) {
  PgnGame out = game;
  out.items.clear();
  // The Seven Tag Roster first, in its order, with the export form's marks of what is unknown;
  // then the game's other tags in their order.
  constexpr std::string_view Roster[] = {"Event", "Site", "Date", "Round", "White", "Black", "Result"};
  constexpr std::string_view Unknown[] = {"?", "?", "????.??.??", "?", "?", "?", ""};
  out.tags.clear();
  for (size_t i = 0; i < std::size(Roster); i++) {
    const std::string* value = TagValue(game, Roster[i]);
    const std::string_view unknown = Roster[i] == "Result" ? std::string_view(game.result) : Unknown[i];
    out.tags.push_back({std::string(Roster[i]), value != nullptr ? *value : std::string(unknown)});
  }
  for (const PgnTag& tag : game.tags)
    if (std::find(std::begin(Roster), std::end(Roster), tag.name) == std::end(Roster)) out.tags.push_back(tag);
  const std::string* before = TagValue(game, "Annotator");
  SetTag(out, "Annotator", before != nullptr && !before->empty() ? *before + "; " + annotator : annotator);
  std::string pending;
  size_t moveIndex = 0;
  for (size_t i = 0; i < game.items.size(); i++) {
    const PgnItem& item = game.items[i];
    if (item.kind != PgnMove) {
      out.items.push_back(item);
      continue;
    }
    if (!pending.empty()) out.items.push_back({PgnVariation, 0, 0, std::move(pending)});
    pending.clear();
    out.items.push_back(item);
    // a mark of the game's own annotator stays, and the engine's is then left out
    bool assessed = false;
    for (; i + 1 < game.items.size() && game.items[i + 1].kind == PgnNag; i++) {
      out.items.push_back(game.items[i + 1]);
      assessed |= game.items[i + 1].nag >= 1 && game.items[i + 1].nag <= 6;
    }
    const MoveJudgement* judgement = moveIndex < judgements.size() ? &judgements[moveIndex] : nullptr;
    moveIndex++;
    if (judgement == nullptr || !judgement->judged) continue;
    if (judgement->nag != 0 && !assessed) out.items.push_back({PgnNag, 0, judgement->nag, ""});
    out.items.push_back({PgnComment, 0, 0, judgement->eval});
    pending = judgement->variation;
  }
  if (!pending.empty()) out.items.push_back({PgnVariation, 0, 0, std::move(pending)});
  return out;
}

std::string AnnotatorText(const AnnotateSettings& settings) {
  char text[160];
  if (settings.depth > 0) snprintf(text, sizeof text, "%s, depth %d", EngineName, settings.depth);
  else snprintf(text, sizeof text, "%s, %g s a position", EngineName, settings.seconds);
  return text;
}

// Reads the whole file; false when it cannot be read.
bool ReadWholeFile(const std::string& name, std::string& text) {
  FILE* file = OpenRegularFile(name.c_str());
  if (file == nullptr) return false;
  char buffer[65536];
  size_t read;
  while ((read = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, read);
  const bool failed = ferror(file) != 0;
  fclose(file);
  return !failed;
}

// A regular output file (or a new one) is written under a name of its own beside it and takes
// its name once the run ends, so that a run that writes nothing leaves an old file as it was;
// through a symbolic link, the file it names. Anything else that exists (a device, a pipe) is
// written as it stands: it cannot be replaced.
struct OutputFile {
  std::string name;
  std::string temporary;
  FILE* file = nullptr;

  bool Open(const std::string& wanted, std::string& fault) {
    name = wanted;
    const PathStatus status = StatPath(wanted);
    if (status.exists && !status.regular) {
      file = status.directory ? nullptr : fopen(wanted.c_str(), "wb");
      if (file == nullptr) fault = "cannot write " + wanted + (status.directory ? ": a directory" : "");
      return file != nullptr;
    }
    if (status.exists) name = ResolvedPath(wanted);
    // an old file's mode, else a new file's usual one
    std::string why;
    file = CreateFileBeside(name, status.exists, status.mode, temporary, why);
    if (file == nullptr) fault = "cannot write " + wanted + ": " + why;
    return file != nullptr;
  }
  // Gives the file its name, unless the games could not all be written (then it goes).
  bool Finish(bool whole) {
    if (file == nullptr) return true;
    const bool written = fclose(file) == 0 && whole;
    file = nullptr;
    if (temporary.empty()) return written;
    if (written && RenameOver(temporary, name)) return true;
    RemoveFile(temporary);
    return false;
  }
};

// The annotation of the games read; messages as Report gives them. Returns the exit code.
int Annotate(const AnnotateSettings& settings, bool commandLine) {
  const auto report = [commandLine](const std::string& message) { Report(message, commandLine); };
  // A run whose output cannot be written stops at once: the games would be lost.
  bool outputLost = false;
  std::string text;
  const std::string shownName = VisibleBytes(settings.inputFile, false, true);
  if (!ReadWholeFile(settings.inputFile, text)) {
    RefuseRun("cannot read " + shownName, commandLine);
    return 2;
  }
  const std::vector<PgnGame> games = ReadPgn(text);
  text.clear();
  if (games.empty()) {
    RefuseRun("no game in " + shownName, commandLine);
    return 2;
  }
  OutputFile outputFile;
  AnnotateOutput output;
  if (!settings.outputFile.empty()) {
    std::string fault;
    if (!outputFile.Open(settings.outputFile, fault)) {
      report(fault);
      return 2;
    }
    output.file = outputFile.file;
  } else if (commandLine) {
    output.file = stdout;
  }

  // The run searches as a think does, quietly: one line, no reports, the game board untouched.
  const int keptLines = MultiPV;
  const int keptUci = UciMode;
  MultiPV = 1;
  UciMode = 0;
  Interrupted = 0;
  // At the console, an engine that was told to ignore the interrupt (behind a front end's pipe)
  // keeps ignoring it.
  const bool catchInterrupt = commandLine || !InterruptIgnored();
  if (catchInterrupt) CatchInterrupt(InterruptHandler);

  int totalPositions = 0;
  for (const PgnGame& game : games) totalPositions += AnnotatedMoveCount(game, settings);
  const std::string annotator = AnnotatorText(settings);
  const int32_t timeMs = int32_t(std::lround(settings.seconds * 1000));
  const int32_t runStart = NowMs();
  Progress progress;
  int positionsDone = 0;
  bool anyError = false;

  for (size_t g = 0; g < games.size() && !Interrupted && !outputLost; g++) {
    const PgnGame& game = games[g];
    if (!game.error.empty()) {
      progress.Clear();
      anyError = true;
      fprintf(stderr, "tavin: %s: game %zu, line %d: %s\n", shownName.c_str(), g + 1, game.errorLine,
              VisibleBytes(game.error, false, true).c_str());
    }
    ForgetGames();
    Board board;
    std::string fault;
    std::vector<MoveJudgement> judgements;
    if (GameStartPosition(game, board, fault)) {
      if (!fault.empty()) {
        progress.Clear();
        fprintf(stderr, "tavin: %s: game %zu: %s\n", settings.inputFile.c_str(), g + 1, fault.c_str());
      }
      const int gameMoves = AnnotatedMoveCount(game, settings);
      int gameDone = 0;
      for (const PgnItem& item : game.items) {
        if (item.kind != PgnMove) continue;
        MoveJudgement& judgement = judgements.emplace_back();
        outputLost = outputLost || output.ReaderGone();
        if (!Interrupted && !outputLost && Annotated(settings, board.ply)) {
          char line[160];
          if (settings.depth > 0)
            snprintf(line, sizeof line, "game %zu of %zu, move %d of %d, %s so far", g + 1, games.size(), gameDone + 1,
                     gameMoves, Clock(NowMs() - runStart).c_str());
          else
            snprintf(line, sizeof line, "game %zu of %zu, move %d of %d, %s left", g + 1, games.size(), gameDone + 1,
                     gameMoves, Clock(runStart + totalPositions * timeMs - NowMs()).c_str());
          progress.Show(line);
          // Each position has its share of the run's time: what one leaves goes to the next.
          const int32_t deadline = runStart + (positionsDone + 1) * timeMs;
          if (!JudgeMove(board, item.move, settings, deadline, judgement)) judgement = MoveJudgement{};
          gameDone++;
          positionsDone++;
        }
        PlayGameMove(board, item.move);
      }
    }
    progress.Clear();
    outputLost = !output.Write(WritePgn(AnnotatedGame(game, judgements, annotator)));
  }
  progress.Clear();

  if (catchInterrupt) RestoreInterrupt();
  MultiPV = keptLines;
  UciMode = keptUci;
  if (!outputFile.Finish(!outputLost) || outputLost) {
    report("cannot write " + (settings.outputFile.empty() ? std::string("the games") : settings.outputFile));
    return 2;
  }
  if (Interrupted) {
    report("interrupted: the games up to this one are written");
    return 130;
  }
  return anyError ? 1 : 0;
}

bool ReadNumber(std::string_view text, double& value) {
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && at == end && std::isfinite(value);
}

bool ReadInteger(std::string_view text, int low, int high, int& value) {
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && at == end && value >= low && value <= high;
}

}  // namespace

int MistakeNag(int bestScore, int playedScore) {
  if (playedScore >= WinningScore) return 0;
  const int drop = std::clamp(bestScore, -VerdictCap, VerdictCap) - std::clamp(playedScore, -VerdictCap, VerdictCap);
  if (drop >= BlunderDrop) return 4;
  if (drop >= MistakeDrop) return 2;
  if (drop >= DubiousDrop) return 6;
  return 0;
}

std::string EvalText(int score, bool whiteMoved) {
  char text[32];
  const int white = whiteMoved ? score : -score;
  if (score > MateThreshold || score < -MateThreshold) {
    // plies from the position before the move to the mate, less the move itself
    const int plies = MateScore - std::abs(score);
    snprintf(text, sizeof text, "#%s%d", white < 0 ? "-" : "", plies / 2);
    if (plies / 2 == 0) snprintf(text, sizeof text, "#0");
  } else {
    snprintf(text, sizeof text, "%.2f", white / 100.0);
  }
  return text;
}

bool ReadAnnotateWords(const std::vector<std::string>& words, AnnotateSettings& settings, std::string& fault) {
  bool timeGiven = false;
  for (size_t i = 0; i < words.size(); i++) {
    std::string word = words[i];
    std::string value;
    const bool option = word.size() > 2 && word.compare(0, 2, "--") == 0;
    if (option) {
      const size_t equals = word.find('=');
      if (equals != std::string::npos) {
        value = word.substr(equals + 1);
        word.resize(equals);
      }
      constexpr std::string_view Known[] = {"--time", "--depth", "--from", "--side", "--threads", "--hash", "--out"};
      if (std::find(std::begin(Known), std::end(Known), word) == std::end(Known)) {
        fault = "unknown option: " + word;
        return false;
      }
      if (equals == std::string::npos) {
        if (i + 1 >= words.size()) {
          fault = word + " needs a value";
          return false;
        }
        value = words[++i];
      }
    }
    double seconds = 0;
    if (!option) {
      if (settings.inputFile.empty()) {
        settings.inputFile = word;
      } else if (!timeGiven && settings.depth == 0 && ReadNumber(word, seconds)) {
        if (seconds <= 0 || seconds > 86400) {
          fault = "the time must be above 0 and at most 86400 seconds: " + word;
          return false;
        }
        settings.seconds = seconds;
        timeGiven = true;
      } else {
        fault = "an argument too many: " + word;
        return false;
      }
    } else if (word == "--time") {
      if (!ReadNumber(value, seconds) || seconds <= 0 || seconds > 86400) {
        fault = "--time needs seconds above 0, at most 86400: " + value;
        return false;
      }
      settings.seconds = seconds;
      timeGiven = true;
    } else if (word == "--depth") {
      if (!ReadInteger(value, 1, LastDepth, settings.depth)) {
        fault = "--depth needs a depth from 1 to " + std::to_string(LastDepth) + ": " + value;
        return false;
      }
    } else if (word == "--from") {
      if (!ReadInteger(value, 1, 100000, settings.fromMove)) {
        fault = "--from needs a move number from 1: " + value;
        return false;
      }
    } else if (word == "--side") {
      if (value != "white" && value != "black" && value != "both") {
        fault = "--side needs white, black or both: " + value;
        return false;
      }
      settings.white = value != "black";
      settings.black = value != "white";
    } else if (word == "--threads") {
      if (!ReadInteger(value, 1, 256, settings.threads)) {
        fault = "--threads needs a number from 1 to 256: " + value;
        return false;
      }
    } else if (word == "--hash") {
      if (!ReadInteger(value, 1, MaxHashMegabytes, settings.hashMegabytes)) {
        fault = "--hash needs megabytes from 1 to " + std::to_string(MaxHashMegabytes) + ": " + value;
        return false;
      }
    } else {
      if (value.empty()) {
        fault = "--out needs a file name";
        return false;
      }
      settings.outputFile = value;
    }
  }
  if (settings.inputFile.empty()) {
    fault = "a PGN file must be given";
    return false;
  }
  if (timeGiven && settings.depth > 0) {
    fault = "either a time or a depth, not both";
    return false;
  }
  return true;
}

int AnnotateFromArguments(int argc, char** argv, int hashMegabytes, int threads, const char* syzygyPath) {
  std::vector<std::string> words(argv, argv + argc);
  AnnotateSettings settings;
  if (std::find(words.begin(), words.end(), "--help") != words.end()) {
    fputs(AnnotateUsage, stdout);
    return 0;
  }
  std::string fault;
  if (!ReadAnnotateWords(words, settings, fault)) {
    RefuseRun(fault, true);
    return 2;
  }
  if (settings.hashMegabytes == 0) settings.hashMegabytes = hashMegabytes;
  if (settings.threads == 0) settings.threads = threads;

  // The engine starts as for command lines, but standard output carries only the games: what
  // the start-up prints about the tables goes nowhere, and what the threads and tablebases say
  // goes to standard error.
  InitConsoleInput();
  IgnoreStandardInput();
  UciMode = 0;
  SetConsoleTarget(ConsoleToNowhere);
  InitTables();
  InitHashKeys();
  AllocHashTables();
  if (settings.hashMegabytes > 0) ResizeHashTables(settings.hashMegabytes);
  SetConsoleTarget(ConsoleToError);
  if (settings.threads > 0) SetThreadsOption(settings.threads);
  if (syzygyPath != nullptr) SetSyzygyPath(syzygyPath);
  SetConsoleTarget(ConsoleToOutput);
  settings.threads = settings.hashMegabytes = 0;
  return Annotate(settings, true);
}

void AnnotateCommand(const char* line) {
  std::vector<std::string> words;
  for (int n = 1; !NthWord(line, n).empty(); n++) words.emplace_back(NthWord(line, n));
  AnnotateSettings settings;
  std::string fault;
  if (!ReadAnnotateWords(words, settings, fault)) {
    return RefuseRun(fault, false);
  }
  if (settings.hashMegabytes > 0) ResizeHashTables(settings.hashMegabytes);
  if (settings.threads > 0) SetThreadsOption(settings.threads);
  Annotate(settings, false);
}
