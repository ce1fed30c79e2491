// Runs the real engine binary as a child process, through pipes or through a pseudo-terminal,
// for end-to-end transcripts.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "tests/build_paths.h"

class EngineProcess {
 public:
  // Starts the engine with the arguments in the working directory (empty: the current one).
  // The engine is the build's binary, or the program that $TAVIN_ENGINE names (such as a script
  // that starts the Windows build under Wine).
  explicit EngineProcess(std::vector<std::string> args = {}, bool terminal = false,
                         const std::string& directory = "") {
    const char* engine = getenv("TAVIN_ENGINE");
    std::vector<std::string> argv{engine != nullptr && *engine != '\0' ? engine : TAVIN_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    if (terminal) {
      termios settings{};
      cfmakeraw(&settings);
      settings.c_lflag |= ICANON;  // line input, as a person typing at a console
      settings.c_cc[VEOF] = 4;     // Ctrl-D ends the input
      pid_ = forkpty(&input_, nullptr, &settings, nullptr);
      if (pid_ == 0) Exec(argv, directory);
      output_ = input_;
    } else {
      int toChild[2], fromChild[2];
      if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
      pid_ = fork();
      if (pid_ == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        dup2(fromChild[1], 2);
        close(toChild[1]);
        close(fromChild[0]);
        Exec(argv, directory);
      }
      close(toChild[0]);
      close(fromChild[1]);
      input_ = toChild[1];
      output_ = fromChild[0];
    }
    signal(SIGPIPE, SIG_IGN);
  }

  ~EngineProcess() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (input_ >= 0) close(input_);
    if (output_ >= 0 && output_ != input_) close(output_);
  }

  void Send(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = write(input_, text.data() + done, text.size() - done);
      if (n <= 0) return;
      done += size_t(n);
    }
  }

  // Reads until the output so far contains the text, or the time runs out; returns all output
  // read since the last call.
  std::string ReadUntil(const std::string& text, int timeoutMs = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (pending_.find(text) == std::string::npos) {
      const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                               deadline - std::chrono::steady_clock::now())
                               .count());
      if (left <= 0 || !ReadSome(left)) break;
    }
    const size_t end = pending_.find(text);
    const size_t cut = end == std::string::npos ? pending_.size() : end + text.size();
    std::string result = pending_.substr(0, cut);
    pending_.erase(0, cut);
    return result;
  }

  // Everything the engine prints until it exits (or the time runs out).
  std::string ReadAll(int timeoutMs = 10000) { return ReadUntil(std::string(1, '\0') + "never", timeoutMs); }

  void CloseInput() {
    if (input_ >= 0 && input_ != output_) close(input_);
    if (input_ != output_) input_ = -1;
  }

  // Waits for the process to end; returns its exit code, or -1 when it did not end in time or
  // died from a signal.
  int Wait(int timeoutMs = 10000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      const pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      ReadSome(10);
    }
    return -1;
  }

 private:
  [[noreturn]] static void Exec(const std::vector<std::string>& argv, const std::string& directory) {
    if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(127);
    std::vector<char*> pointers;
    for (const std::string& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
    pointers.push_back(nullptr);
    execv(pointers[0], pointers.data());
    _exit(127);
  }

  bool ReadSome(int timeoutMs) {
    pollfd request{output_, POLLIN, 0};
    if (poll(&request, 1, timeoutMs) <= 0) return false;
    char buffer[65536];
    const ssize_t n = read(output_, buffer, sizeof buffer);
    if (n <= 0) return false;
    pending_.append(buffer, size_t(n));
    return true;
  }

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  bool exited_ = false;
  std::string pending_;
};

// False when $TAVIN_ENGINE puts another engine in the build's place. Some transcripts hold for
// the build's own binary only: those of a terminal (Wine draws a Windows console on a terminal
// with its own cursor moves and colours, and its end of input is Ctrl-Z), of Unix signals and of
// Unix file modes and links.
inline bool EngineIsTheBuildsOwn() {
  const char* engine = getenv("TAVIN_ENGINE");
  return engine == nullptr || *engine == '\0';
}

// A move line of the engine: "bestmove X" (UCI) or "move X" (xboard); empty when none is found.
// A " ponder Y" after the UCI move is allowed.
inline std::string MoveAfter(const std::string& out, const std::string& keyword) {
  std::smatch match;
  const std::regex pattern("\n" + keyword + " ([a-h][1-8][a-h][1-8][qrbn]?|0000)( ponder [a-h1-8qrbn]+)?\n");
  return std::regex_search(out, match, pattern) ? match[1].str() : "";
}

inline // Every number that follows the word in the text, in order.
std::vector<long> Numbers(const std::string& out, const std::string& word) {
  std::vector<long> numbers;
  const std::regex pattern(word + " (-?\\d+)");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), pattern); it != std::sregex_iterator(); ++it)
    numbers.push_back(std::stol((*it)[1].str()));
  return numbers;
}

// Reads up to the marker, then on to the end of the marker's line (or the given end).
inline std::string ReadThrough(EngineProcess& engine, const std::string& marker, const std::string& end = "\n",
                               int timeoutMs = 10000) {
  std::string out = engine.ReadUntil(marker, timeoutMs);
  out += engine.ReadUntil(end, 2000);
  return out;
}
