// Standard input: the buffered reader of whole lines, the pending-line queue and the
// non-blocking test for waiting input.
#include "shell/input.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "platform/platform.h"
#include "shell/console.h"

namespace {

// Standard input is read through this buffer, so that InputWaiting can see lines that have
// arrived in one read but not been handed out yet.
char InputBuffer[1 << 16];
size_t BufferStart = 0;
size_t BufferEnd = 0;
bool InputClosed = false;
// Set for the command lines of the arguments: standard input is left alone.
bool InputIgnored = false;
// The clock (NowMs) when the buffer was last filled, and when the last line read had arrived.
int32_t FillTicks = 0;
int32_t LineArrivalTicks = 0;
int32_t CommandLineTicks = 0;

struct PendingLine {
  std::string text;
  int32_t arrivalTicks;
};
std::deque<PendingLine> PendingLines;
std::deque<PendingLine> DeferredLines;

// Refills the buffer with one read; false at the end of input.
bool FillInput() {
  if (InputClosed) return false;
  BufferStart = BufferEnd = 0;
  BufferEnd = ReadStandardInput(InputBuffer, sizeof InputBuffer);
  if (BufferEnd == 0) {
    InputClosed = true;
    return false;
  }
  FillTicks = NowMs();
  return true;
}

void RefuseLongLine(size_t length) {
  if (UciMode) EmitF("info string input line of %zu bytes or more refused\n", length);
  else if (XboardMode) EmitF("Error (line too long): %zu bytes or more\n", length);
  else EmitF("Line too long: %zu bytes or more, refused\n", length);
}

}  // namespace

void InitConsoleInput() {
  if (!StandardInputIsTerminal()) {
    InputIsPipe = 1;
    UciMode = 1;
    // xboard interrupts its engine before each move of the opponent unless the engine asks it
    // not to; an engine behind a pipe lives by its commands, not by signals.
    IgnoreInterrupt();
  }
  // Output goes straight to the stream (Emit writes each text at once); a front end that goes
  // away must not kill the engine.
  PrepareStandardStreams();
}

void IgnoreStandardInput() { InputIgnored = true; }

bool InputWaiting() {
  if (InputIgnored) return false;
  if (BufferStart < BufferEnd || InputClosed) return true;
  return StandardInputWaiting();
}

InputResult ReadInputLine(std::string& line) {
  line.clear();
  size_t length = 0;  // bytes of the line, including those dropped from a line too long
  bool lineEnd = false, anything = false;
  while (!lineEnd) {
    if (BufferStart == BufferEnd && !FillInput()) break;
    anything = true;
    const char* start = InputBuffer + BufferStart;
    const size_t available = BufferEnd - BufferStart;
    const void* newline = memchr(start, '\n', available);
    const size_t take = newline ? size_t(static_cast<const char*>(newline) - start) + 1 : available;
    LogRaw(start, take);
    // A line that has grown too long keeps being read, and dropped, up to its end.
    if (length <= MaxInputLineBytes) line.append(start, std::min(take, MaxInputLineBytes + 1 - length));
    length += take;
    BufferStart += take;
    lineEnd = newline != nullptr;
  }
  if (!anything) return InputEnd;
  LineArrivalTicks = FillTicks;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.size() > MaxInputLineBytes) {
    line.clear();
    RefuseLongLine(MaxInputLineBytes + 1);
    return InputRefused;
  }
  for (char& c : line)
    if (c == '\t') c = ' ';
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return InputLine;
}

void KeepPendingLine(const std::string& line) { PendingLines.push_back({line, LineArrivalTicks}); }

void DeferLine(const std::string& line) { DeferredLines.push_back({line, 0}); }

void ReleaseDeferredLines() {
  // They were asked for after the analysis: a time limit counts from its end.
  for (PendingLine& line : DeferredLines) line.arrivalTicks = NowMs();
  PendingLines.insert(PendingLines.begin(), DeferredLines.begin(), DeferredLines.end());
  DeferredLines.clear();
}

bool HasPendingLines() { return !PendingLines.empty(); }

void DropPendingLines() { PendingLines.clear(); }

InputResult NextCommandLine(std::string& line) {
  if (PendingLines.empty()) {
    const InputResult read = ReadInputLine(line);
    CommandLineTicks = LineArrivalTicks;
    return read;
  }
  line = std::move(PendingLines.front().text);
  CommandLineTicks = PendingLines.front().arrivalTicks;
  PendingLines.pop_front();
  return InputLine;
}

int32_t CommandLineArrivalMs() { return CommandLineTicks; }

bool InputHasEnded() { return InputClosed && BufferStart == BufferEnd; }

bool WorkMayGoOn() {
  std::string line;
  while (InputWaiting()) {
    const InputResult read = ReadInputLine(line);
    // The end of input lets the work finish; the command loop then meets the end and quits.
    if (read == InputEnd) return true;
    if (read == InputRefused) continue;
    if (MatchCommand(line.c_str(), "quit", 1)) QuitNow();
    if (MatchCommand(line.c_str(), "exit", 2) || MatchCommand(line.c_str(), "stop", 4)) return false;
    KeepPendingLine(line);
  }
  return true;
}

void QuitNow() {
  CloseLog();
  exit(0);
}
