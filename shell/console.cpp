// Console services over POSIX: output and log, bright text, the clock and the command-word helpers.
#include "shell/console.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

int UciMode = 0;
int XboardMode = 0;
int ForceMode = 0;
int InputIsPipe = 0;
FILE* LogFile = nullptr;

namespace {

// Known before the console is set up, since the banner is printed first.
const bool StdoutIsTerminal = isatty(STDOUT_FILENO);

const auto ProcessStart = std::chrono::steady_clock::now();

void WriteAll(int fd, const char* text, size_t length) {
  while (length > 0) {
    const ssize_t written = write(fd, text, length);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // a closed console: the output is lost, the engine goes on
    }
    text += written;
    length -= size_t(written);
  }
}

void LogText(const char* text, size_t length) {
  if (!LogFile) return;
  fwrite(text, 1, length, LogFile);
  fflush(LogFile);
}

}  // namespace

void OpenLog() {
  if (!LogFile) LogFile = fopen("tavin.log", "a");
}

void CloseLog() {
  if (LogFile) fclose(LogFile);
  LogFile = nullptr;
}

void Emit(const char* text) {
  const size_t length = strlen(text);
  WriteAll(STDOUT_FILENO, text, length);
  LogText(text, length);
}

void EmitF(const char* format, ...) {
  char text[8192];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Emit(text);
}

void LogOnlyF(const char* format, ...) {
  if (!LogFile) return;
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  LogText(text, strlen(text));
}

void LogRaw(const char* text, size_t length) { LogText(text, length); }

void SetHighlight(bool on) {
  if (StdoutIsTerminal) WriteAll(STDOUT_FILENO, on ? "\033[1;97m" : "\033[0m", on ? 7 : 4);
}

int32_t NowMs() {
  const auto elapsed = std::chrono::steady_clock::now() - ProcessStart;
  return int32_t(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

uint64_t RandomWord() {
  static uint64_t state = 0;
  if (state == 0)
    state = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
            uint64_t(std::chrono::system_clock::now().time_since_epoch().count()) ^ (uint64_t(getpid()) << 40);
  uint64_t z = (state += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

const char* InfoPrefix() { return UciMode ? "info string " : ""; }

void TrimCommandLine(std::string& line) {
  for (char& c : line)
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  while (!line.empty() && line.back() == ' ') line.pop_back();
  line.erase(0, std::min(line.size(), line.find_first_not_of(' ')));
}

std::string CommandText(std::string_view line) {
  std::string text(line);
  TrimCommandLine(text);
  return text;
}

bool MatchCommand(const char* line, const char* keyword, int minLength) {
  while (IsCommandBlank(*line)) line++;
  int length = 0;
  while (line[length] != '\0' && !IsCommandBlank(line[length])) {
    if (keyword[length] != line[length]) return false;
    length++;
  }
  return length >= minLength;
}

std::string_view NthWord(const char* line, int n) {
  const char* p = line;
  for (int index = 0;; index++) {
    while (IsCommandBlank(*p)) p++;
    if (*p == '\0') return {};
    const char* start = p;
    while (*p != '\0' && !IsCommandBlank(*p)) p++;
    if (index == n) return {start, size_t(p - start)};
  }
}

const char* RestAfterWords(const char* line, int n) {
  const char* p = line;
  for (int index = 0; index < n; index++) {
    while (IsCommandBlank(*p)) p++;
    while (*p != '\0' && !IsCommandBlank(*p)) p++;
  }
  while (IsCommandBlank(*p)) p++;
  return p;
}

int32_t WordToInt(std::string_view word, int32_t fallback) {
  const char* first = word.data();
  const char* last = first + word.size();
  if (first != last && *first == '+') first++;
  int64_t value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  if (end == first) return fallback;
  if (error == std::errc::result_out_of_range) return (first < last && *first == '-') ? INT32_MIN : INT32_MAX;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return int32_t(value);
}

double WordToDouble(std::string_view word, double fallback) {
  const char* first = word.data();
  const char* last = first + word.size();
  if (first != last && *first == '+') first++;
  double value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  if (end == first || error != std::errc()) return fallback;
  return value;
}
