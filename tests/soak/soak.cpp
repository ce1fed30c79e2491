// Soak test through the real binary: fast self-play games over UCI with stops, liveness queries,
// option changes, long move lists, unknown lines and abrupt quits mixed in. Every move the engine
// answers is checked against Stockfish's legal moves; the engine must never hang or die.
//
// With --ponder 1 the games are played instead between two engines that ponder, under a clock
// the client keeps (see PonderGame).
//
// soak_client --engine PATH --oracle PATH [--games N] [--jobs J] [--seed S] [--max-plies P]
//             [--only GAME] [--trace 1] [--ponder 1]
// (the environment variable TAVIN_SOAK_GAMES, when set, gives the number of games)
// Exit code 0 when every game ended cleanly, 1 on a fault, 77 when the oracle is missing.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// With --trace every line to and from the engine goes to standard error as well.
bool Trace = false;

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A child process on two pipes, read line by line with a deadline.
class Process {
 public:
  explicit Process(const std::string& path) {
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(toChild[0], 0);
      dup2(fromChild[1], 1);
      close(toChild[1]);
      close(fromChild[0]);
      execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    input_ = toChild[1];
    output_ = fromChild[0];
  }
  ~Process() {
    if (input_ >= 0) close(input_);
    if (output_ >= 0) close(output_);
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool Started() const { return pid_ > 0; }
  void SetTraced() { traced_ = true; }

  void Send(const std::string& text) {
    if (Trace && traced_) fprintf(stderr, "> %s", text.c_str());
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
      const ssize_t n = write(input_, p, left);
      if (n <= 0) return;  // a dead engine shows up at the next read
      p += n;
      left -= size_t(n);
    }
  }

  // The next line without its line end; nothing at the deadline or at the end of output.
  std::optional<std::string> ReadLine(int timeoutMs) {
    const int64_t deadline = NowMs() + timeoutMs;
    for (;;) {
      const size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (Trace && traced_) fprintf(stderr, "< %s\n", line.c_str());
        return line;
      }
      if (closed_) return std::nullopt;
      const int64_t left = deadline - NowMs();
      if (left <= 0) return std::nullopt;
      pollfd request{output_, POLLIN, 0};
      if (poll(&request, 1, int(left)) <= 0) continue;
      char chunk[4096];
      const ssize_t n = read(output_, chunk, sizeof chunk);
      if (n <= 0) closed_ = true;
      else buffer_.append(chunk, size_t(n));
    }
  }

  // Reads until a line that starts with the prefix; nothing at the deadline or the end of output.
  std::optional<std::string> ReadUntil(const std::string& prefix, int timeoutMs) {
    const int64_t deadline = NowMs() + timeoutMs;
    for (;;) {
      const int64_t left = deadline - NowMs();
      if (left <= 0) return std::nullopt;
      std::optional<std::string> line = ReadLine(int(left));
      if (!line) return std::nullopt;
      if (line->compare(0, prefix.size(), prefix) == 0) return line;
    }
  }

  bool OutputClosed() const { return closed_; }

  // The exit status as waitpid gives it, or nothing when the process is still running.
  std::optional<int> Wait(int timeoutMs) {
    const int64_t deadline = NowMs() + timeoutMs;
    for (;;) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        return status;
      }
      if (NowMs() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  bool closed_ = false;
  bool reaped_ = false;
  bool traced_ = false;
  std::string buffer_;
};

std::string DescribeStatus(int status) {
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// Stockfish as the judge of legality: the legal moves and the FEN of a position.
class Oracle {
 public:
  explicit Oracle(const std::string& path) : process_(path) {
    process_.Send("uci\n");
    ready_ = process_.ReadUntil("uciok", 10000).has_value();
  }
  bool Ready() const { return ready_; }

  // False when the oracle itself fails to answer.
  bool Judge(const std::string& positionLine, std::vector<std::string>& moves, std::string& fen) {
    moves.clear();
    process_.Send(positionLine + "\nd\ngo perft 1\n");
    const std::optional<std::string> fenLine = process_.ReadUntil("Fen: ", 10000);
    if (!fenLine) return false;
    fen = fenLine->substr(5);
    for (;;) {
      const std::optional<std::string> line = process_.ReadLine(10000);
      if (!line) return false;
      if (line->compare(0, 15, "Nodes searched:") == 0) return true;
      const size_t colon = line->find(": ");
      if (colon != std::string::npos && colon >= 4 && colon <= 5) moves.push_back(line->substr(0, colon));
    }
  }

 private:
  Process process_;
  bool ready_ = false;
};

struct Options {
  std::string engine;
  std::string oracle = "/usr/games/stockfish";
  int games = 12;
  int jobs = 1;
  uint32_t seed = 1;
  int maxPlies = 300;
  int only = -1;
  bool ponder = false;
};

struct Tally {
  int moves = 0;
  int quits = 0;
  int stops = 0;
  int readies = 0;
  int ponderhits = 0;
};

// The placement, side, castling and en-passant fields: what makes positions repeat.
std::string RepetitionKey(const std::string& fen) {
  size_t at = 0;
  for (int field = 0; field < 4 && at != std::string::npos; ++field) at = fen.find(' ', at + 1);
  return fen.substr(0, at);
}

int HalfmoveClock(const std::string& fen) {
  size_t at = 0;
  for (int field = 0; field < 4 && at != std::string::npos; ++field) at = fen.find(' ', at + 1);
  return at == std::string::npos ? 0 : atoi(fen.c_str() + at + 1);
}

// The draws a game's judge declares itself: threefold repetition, the fifty-move rule, and the
// ply limit of the run.
class DrawWatch {
 public:
  // The reason the game ends at this ply, or an empty text.
  std::string Verdict(const std::string& fen, int ply, int maxPlies) {
    if (++seen_[RepetitionKey(fen)] >= 3) return "draw by repetition";
    // The clock counts from the game's start (a list of shuffles in front may have run it up).
    const int clock = HalfmoveClock(fen);
    if (ply == 0 || clock < lastClock_) clockBase_ = ply == 0 ? clock : 0;
    lastClock_ = clock;
    if (clock - clockBase_ >= 100) return "draw by the fifty-move rule";
    if (ply >= maxPlies) return "stopped at the ply limit";
    return {};
  }

 private:
  std::map<std::string, int> seen_;
  int clockBase_ = 0;
  int lastClock_ = 0;
};

// The move and the ponder move of a "bestmove" line.
void SplitBestmove(const std::string& line, std::string& move, std::string& ponder) {
  const size_t end = line.find(' ', 9);
  move = line.substr(9, end == std::string::npos ? std::string::npos : end - 9);
  ponder.clear();
  const size_t at = line.find(" ponder ");
  if (at != std::string::npos) ponder = line.substr(at + 8, line.find(' ', at + 8) - (at + 8));
}

bool Contains(const std::vector<std::string>& moves, const std::string& move) {
  for (const std::string& candidate : moves)
    if (candidate == move) return true;
  return false;
}

// One game. Returns an empty text when it ended cleanly, else what went wrong.
class Game {
 public:
  Game(const Options& options, Oracle& oracle, int index, Tally& tally)
      : options_(options), oracle_(oracle), index_(index), tally_(tally),
        random_(options.seed * 7919u + uint32_t(index)) {}

  std::string Play(std::string& result) {
    if (std::string failure = StartEngine(); !failure.empty()) return failure;
    SetUpStart();
    DrawWatch draws;
    for (int ply = 0;; ++ply) {
      const std::string line = PositionLine();
      std::vector<std::string> legal;
      std::string fen;
      if (!oracle_.Judge(line, legal, fen)) return "the oracle did not answer " + line;
      result = draws.Verdict(fen, ply, options_.maxPlies);
      if (!result.empty()) break;

      Extras();
      if (Chance(3)) {
        // an abrupt quit, idle or in the middle of a search, then a fresh engine
        engine_->Send(line + "\n");
        if (Chance(50)) engine_->Send("go wtime 100000 btime 100000\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(Uniform(0, 30)));
        if (std::string failure = Quit(); !failure.empty()) return failure;
        if (std::string failure = StartEngine(); !failure.empty()) return failure;
      }
      engine_->Send(line + "\n");
      std::string move;
      if (std::string failure = Search(move); !failure.empty()) return failure + " after " + line;
      if (legal.empty()) {
        if (move != "0000") return "bestmove " + move + " where there is no legal move: " + line;
        result = "no legal move (mate or stalemate)";
        break;
      }
      if (!Contains(legal, move)) return "illegal bestmove " + move + " after " + line;
      moves_.push_back(move);
      tally_.moves++;
    }
    return Quit();
  }

 private:
  bool Chance(int percent) { return Uniform(0, 99) < percent; }
  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  std::string StartEngine() {
    engine_.reset();
    engine_ = std::make_unique<Process>(options_.engine);
    if (!engine_->Started()) return "the engine did not start";
    engine_->SetTraced();
    engine_->Send("uci\n");
    if (!engine_->ReadUntil("uciok", 10000)) return "no uciok from the engine";
    return {};
  }

  std::string Quit() {
    engine_->Send("quit\n");
    const std::optional<int> status = engine_->Wait(10000);
    tally_.quits++;
    if (!status) return "the engine did not end after quit";
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
      return "the engine ended with " + DescribeStatus(*status) + " after quit";
    return {};
  }

  // Some games start from a FEN; some carry a long list of knight shuffles in front of the game.
  void SetUpStart() {
    if (Chance(25)) {
      std::vector<std::string> legal;
      std::string fen;
      for (int i = 0; i < 6; ++i) {
        if (!oracle_.Judge(PositionLine(), legal, fen) || legal.empty()) break;
        moves_.push_back(legal[size_t(Uniform(0, int(legal.size()) - 1))]);
      }
      if (oracle_.Judge(PositionLine(), legal, fen) && !legal.empty()) {
        startFen_ = fen;
        moves_.clear();
      }
    }
    if (startFen_.empty() && Chance(25)) {
      static const char* const Shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
      const int rounds = Uniform(20, 120);
      for (int i = 0; i < rounds * 4; ++i) moves_.push_back(Shuffle[i % 4]);
    }
  }

  std::string PositionLine() const {
    std::string line = startFen_.empty() ? "position startpos" : "position fen " + startFen_;
    // "moves" with nothing after it is a form the engine must take too.
    if (!moves_.empty() || startFen_.empty()) line += " moves";
    for (const std::string& move : moves_) line += " " + move;
    return line;
  }

  // Lines between moves: liveness queries, option changes and lines the engine does not know.
  void Extras() {
    if (Chance(10)) {
      engine_->Send("isready\n");
      if (engine_->ReadUntil("readyok", 10000)) tally_.readies++;
      else failure_ = "no readyok";
    }
    if (Chance(8)) engine_->Send("setoption name MultiPV value " + std::to_string(Uniform(1, 4)) + "\n");
    if (Chance(3)) engine_->Send("setoption name Hash value " + std::to_string(Uniform(1, 16)) + "\n");
    if (Chance(6)) {
      static const char* const Unknown[] = {"ucinewgame", "debug on", "register later", "ponderhit",
                                            "", "   ", "hello world", "stop", "position",
                                            "position nothing", "setoption name Nothing value 3"};
      engine_->Send(std::string(Unknown[Uniform(0, 10)]) + "\n");
    }
    if (Chance(2)) engine_->Send(std::string(size_t(Uniform(4096, 9000)), 'x') + "\n");
  }

  // Starts a search in one of several ways and waits for its move.
  std::string Search(std::string& move) {
    const int style = Uniform(0, 99);
    const int clock = Uniform(200, 1500);
    const int increment = Uniform(0, 10);
    if (style < 70) {
      engine_->Send("go wtime " + std::to_string(clock) + " btime " + std::to_string(clock) +
                    " winc " + std::to_string(increment) + " binc " + std::to_string(increment) + "\n");
    } else {
      engine_->Send(style < 85 ? "go infinite\n" : "go wtime 100000 btime 100000\n");
      std::this_thread::sleep_for(std::chrono::milliseconds(Uniform(1, 40)));
      if (Chance(30)) engine_->Send("isready\n");
      if (Chance(20)) engine_->Send("setoption name MultiPV value " + std::to_string(Uniform(1, 3)) + "\n");
      engine_->Send("stop\n");
      tally_.stops++;
    }
    const std::optional<std::string> line = engine_->ReadUntil("bestmove ", 30000);
    if (!line) {
      if (engine_->OutputClosed()) {
        const std::optional<int> status = engine_->Wait(2000);
        return "the engine died (" + (status ? DescribeStatus(*status) : std::string("no status")) + ")";
      }
      return "no bestmove within 30 s";
    }
    move = line->substr(9, line->find(' ', 9) - 9);
    if (!failure_.empty()) return failure_;
    return {};
  }

  const Options& options_;
  Oracle& oracle_;
  int index_;
  Tally& tally_;
  std::mt19937 random_;
  std::unique_ptr<Process> engine_;
  std::string startFen_;
  std::vector<std::string> moves_;
  std::string failure_;
};

// One self-play game between two engines that ponder, driven as a GUI drives them: after each
// answer the engine ponders on the reply it expects; when the opponent plays it, "ponderhit",
// else "stop" (its answer is dropped) and a new search. The driver keeps the clocks: a search
// that outruns its side's clock by more than a margin is a forfeit. Every bestmove must come
// when asked for and only then.
class PonderGame {
 public:
  PonderGame(const Options& options, Oracle& oracle, int index, Tally& tally)
      : options_(options), oracle_(oracle), tally_(tally), random_(options.seed * 7919u + uint32_t(index)) {}

  std::string Play(std::string& result) {
    for (Side& side : sides_) {
      side.engine = std::make_unique<Process>(options_.engine);
      if (!side.engine->Started()) return "the engine did not start";
      side.engine->SetTraced();
      side.engine->Send("uci\nsetoption name Ponder value true\nucinewgame\nisready\n");
      if (!side.engine->ReadUntil("readyok", 10000)) return "no readyok from the engine";
      side.clockMs = StartMs;
    }
    // A few random plies first, so that the games differ.
    std::vector<std::string> legal;
    std::string fen;
    for (int i = 0; i < 4 && oracle_.Judge(PositionLine(), legal, fen) && !legal.empty(); ++i)
      moves_.push_back(legal[std::uniform_int_distribution<size_t>(0, legal.size() - 1)(random_)]);

    DrawWatch draws;
    for (int ply = 0;; ++ply) {
      const std::string line = PositionLine();
      if (!oracle_.Judge(line, legal, fen)) return "the oracle did not answer " + line;
      const bool whiteToMove = fen.find(" w ") != std::string::npos;
      Side& side = sides_[whiteToMove ? 0 : 1];
      const Side& waiting = sides_[whiteToMove ? 1 : 0];
      if (waiting.pondering && !Contains(legal, waiting.expected))
        return "ponder move " + waiting.expected + " is no legal reply: " + line;
      if (legal.empty()) {
        result = "no legal move (mate or stalemate)";
        break;
      }
      result = draws.Verdict(fen, ply, options_.maxPlies);
      if (!result.empty()) break;

      if (std::string failure = Stray(side); !failure.empty()) return failure;
      if (side.pondering && side.expected == moves_.back()) {
        side.engine->Send("ponderhit\n");
        tally_.ponderhits++;
      } else {
        if (side.pondering) {
          side.engine->Send("stop\n");
          tally_.stops++;
          if (std::string failure = Answer(side, 10000, nullptr); !failure.empty()) return failure + " after stop";
        }
        side.engine->Send(line + "\n" + GoLine(false) + "\n");
      }
      const int64_t start = NowMs();
      std::string move, ponder;
      if (std::string failure = Answer(side, side.clockMs + 5000, &ponder, &move); !failure.empty())
        return failure + " after " + line;
      side.clockMs -= NowMs() - start;
      if (side.clockMs < -GraceMs)
        return "a forfeit on time (" + std::to_string(-side.clockMs) + " ms over) after " + line;
      side.clockMs = std::max<int64_t>(side.clockMs, 0) + IncrementMs;
      if (!Contains(legal, move)) return "illegal bestmove " + move + " after " + line;
      moves_.push_back(move);
      tally_.moves++;

      side.pondering = !ponder.empty();
      side.expected = ponder;
      if (side.pondering) side.engine->Send(PositionLine() + " " + ponder + "\n" + GoLine(true) + "\n");
    }

    for (Side& side : sides_) {
      if (std::string failure = Stray(side); !failure.empty()) return failure;
      if (side.pondering) {
        side.engine->Send("stop\n");
        if (std::string failure = Answer(side, 10000, nullptr); !failure.empty()) return failure + " after the last stop";
      }
      side.engine->Send("quit\n");
      const std::optional<int> status = side.engine->Wait(10000);
      tally_.quits++;
      if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
        return "the engine did not end cleanly after quit";
    }
    return {};
  }

 private:
  static constexpr int64_t StartMs = 3000;
  static constexpr int64_t IncrementMs = 30;
  // What the driver allows past the clock before it calls a forfeit, as a tournament manager's
  // time margin: a test run beside other tests and builds has kept an answer waiting tens of
  // milliseconds. A late answer within it leaves the side's clock at zero.
  static constexpr int64_t GraceMs = 200;

  struct Side {
    std::unique_ptr<Process> engine;
    int64_t clockMs = 0;
    bool pondering = false;
    std::string expected;  // the reply the engine ponders on
  };

  std::string PositionLine() const {
    std::string line = "position startpos moves";
    for (const std::string& move : moves_) line += " " + move;
    return line;
  }

  std::string GoLine(bool ponder) const {
    return std::string(ponder ? "go ponder" : "go") + " wtime " + std::to_string(sides_[0].clockMs) + " btime " +
           std::to_string(sides_[1].clockMs) + " winc " + std::to_string(IncrementMs) + " binc " +
           std::to_string(IncrementMs);
  }

  // A bestmove that nobody asked for, waiting in the engine's output.
  std::string Stray(Side& side) {
    while (const std::optional<std::string> line = side.engine->ReadLine(2)) {
      if (line->compare(0, 9, "bestmove ") == 0) return "a bestmove nobody asked for: " + *line;
    }
    return side.engine->OutputClosed() ? "the engine died" : "";
  }

  // Reads the side's answer; its move (when asked for) and ponder move.
  std::string Answer(Side& side, int64_t timeoutMs, std::string* ponder, std::string* move = nullptr) {
    const std::optional<std::string> line = side.engine->ReadUntil("bestmove ", int(timeoutMs));
    if (!line) return side.engine->OutputClosed() ? "the engine died" : "no bestmove in time";
    std::string played, expected;
    SplitBestmove(*line, played, expected);
    if (move) *move = played;
    if (ponder) *ponder = expected;
    return {};
  }

  const Options& options_;
  Oracle& oracle_;
  Tally& tally_;
  std::mt19937 random_;
  Side sides_[2];
  std::vector<std::string> moves_;
};

int RunWorker(const Options& options, int worker) {
  Oracle oracle(options.oracle);
  if (!oracle.Ready()) {
    fprintf(stderr, "soak: the oracle %s does not answer\n", options.oracle.c_str());
    return 1;
  }
  int failures = 0;
  for (int game = worker; game < options.games; game += options.jobs) {
    if (options.only >= 0 && game != options.only) continue;
    Tally tally;
    std::string result;
    const std::string failure = options.ponder ? PonderGame(options, oracle, game, tally).Play(result)
                                               : Game(options, oracle, game, tally).Play(result);
    if (failure.empty()) {
      printf("game %d: %s after %d moves (%d stops, %d ponderhits, %d readyok, %d quits)\n", game,
             result.c_str(), tally.moves, tally.stops, tally.ponderhits, tally.readies, tally.quits);
    } else {
      printf("game %d: FAULT: %s\n", game, failure.c_str());
      failures++;
    }
    fflush(stdout);
  }
  return failures > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const char* value = argv[i + 1];
    if (name == "--engine") options.engine = value;
    else if (name == "--oracle") options.oracle = value;
    else if (name == "--games") options.games = atoi(value);
    else if (name == "--jobs") options.jobs = atoi(value) < 1 ? 1 : atoi(value);
    else if (name == "--seed") options.seed = uint32_t(strtoul(value, nullptr, 10));
    else if (name == "--max-plies") options.maxPlies = atoi(value);
    else if (name == "--only") options.only = atoi(value);
    else if (name == "--trace") Trace = atoi(value) != 0;
    else if (name == "--ponder") options.ponder = atoi(value) != 0;
  }
  if (const char* games = getenv("TAVIN_SOAK_GAMES")) options.games = atoi(games);
  if (options.engine.empty()) {
    fprintf(stderr, "usage: %s --engine PATH [--oracle PATH] [--games N] [--jobs J] [--seed S]\n", argv[0]);
    return 2;
  }
  if (access(options.oracle.c_str(), X_OK) != 0) {
    printf("soak: no oracle at %s, skipped\n", options.oracle.c_str());
    return 77;
  }
  signal(SIGPIPE, SIG_IGN);
  std::vector<pid_t> workers;
  for (int worker = 0; worker < options.jobs; ++worker) {
    const pid_t pid = fork();
    if (pid == 0) _exit(RunWorker(options, worker));
    workers.push_back(pid);
  }
  int failed = 0;
  for (const pid_t pid : workers) {
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failed++;
  }
  printf("soak: %d games, %s\n", options.games, failed ? "FAULTS FOUND" : "all ended cleanly");
  return failed ? 1 : 0;
}
