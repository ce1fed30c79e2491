// Console services: output and log, bright text, the clock and the command-word helpers.
#include "shell/console.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

// Emit and EmitF send text to the stream chosen by SetConsoleTarget and then to the log, while
// LogOnlyF and LogRaw reach the log alone. Log writes do nothing until OpenLog has succeeded. The
// word helpers scan a command line from its start on each call and copy nothing; the number
// readers turn one such word into a value or the caller's fallback.
int UciMode = 0;
int XboardMode = 0;
int ForceMode = 0;
int InputIsPipe = 0;
FILE* LogFile = nullptr;

namespace {

const int64_t ProcessStartMs = MonotonicMs();

// Where Emit writes besides the log.
ConsoleTarget Target = ConsoleToOutput;

void LogText(const char* text, size_t length) {
  if (!LogFile) return;
  fwrite(text, 1, length, LogFile);
  // Flushed at each write, so the text has left the stdio buffer if the process ends abruptly.
  fflush(LogFile);
}

}  // namespace

void OpenLog() {
  if (!LogFile) LogFile = fopen("tavin.log", "ab");
}

void CloseLog() {
  if (LogFile) fclose(LogFile);
  // The null pointer makes a second CloseLog harmless and lets OpenLog open the file again.
  LogFile = nullptr;
}

void Emit(const char* text) {
  const size_t length = strlen(text);
  // a closed console loses the output, and the engine goes on
  if (Target != ConsoleToNowhere) WriteStream(Target == ConsoleToError ? StreamError : StreamOutput, text, length);
  LogText(text, length);
}

void EmitF(const char* format, ...) {
  // Longer results are cut to 8191 bytes, which loses a newline at the end of the format.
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

void SetConsoleTarget(ConsoleTarget target) { Target = target; }

void SetHighlight(bool on) { SetBrightText(on); }

int32_t NowMs() { return int32_t(MonotonicMs() - ProcessStartMs); }

uint64_t RandomWord() {
  static uint64_t state = 0;
  // Zero marks the state as not yet seeded.
  if (state == 0)
    state = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
            uint64_t(std::chrono::system_clock::now().time_since_epoch().count()) ^ (ProcessId() << 40);
  return RandomWordFrom(state);
}

uint64_t RandomWordFrom(uint64_t& state) {
  // Only this addition changes the state; the mixing below works on the copy. The step is odd, so
  // the state takes all 2^64 values before one repeats.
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
  // For an empty line the search gives npos, which min turns into erasing 0 characters.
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
    // The keyword's terminator differs from any letter of the word, so a longer word stops here:
    // with "quit" and minLength 1, "q" and "quit" match, "quits" does not.
    if (keyword[length] != line[length]) return false;
    length++;
  }
  return length >= minLength;
}

// The view points into the line, which must outlive it.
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
  // With fewer than n words this is the line's terminator, never null.
  return p;
}

int32_t WordToInt(std::string_view word, int32_t fallback) {
  const char* first = word.data();
  const char* last = first + word.size();
  // from_chars takes a minus sign but no plus.
  if (first != last && *first == '+') first++;
  int64_t value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  // Text after the digits is ignored: "12ab" gives 12. Callers detect a missing number by calling
  // with fallbacks -1 and 0 and comparing the results.
  if (end == first) return fallback;
  // Beyond 64 bits from_chars leaves value at 0, so the sign comes from the text.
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
  // Unlike in WordToInt, a value out of range gives the fallback and is not clamped.
  if (end == first || error != std::errc()) return fallback;
  return value;
}
