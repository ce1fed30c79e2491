// Console services: output to the console and the log, bright text, the clock, the protocol flags
// and the command-word matching. Standard input has its own unit, shell/input.h.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/platform.h"

// Protocol flags, written by the shell and read everywhere output depends on the protocol.
extern int UciMode;
extern int XboardMode;
extern int ForceMode;
extern int InputIsPipe;

extern FILE* LogFile;

// Opens tavin.log for appending unless it is already open; no message when that fails.
void OpenLog();
void CloseLog();

// Prints to standard output, copies to the log and flushes.
void Emit(const char* text);
void EmitF(const char* format, ...) TAVIN_PRINTF_FORMAT(1, 2);
// Where Emit writes (the log takes everything in any case): standard output, standard error, or
// nowhere (the start-up of a run whose standard output carries only its results).
enum ConsoleTarget : int { ConsoleToOutput = 0, ConsoleToError = 1, ConsoleToNowhere = 2 };
void SetConsoleTarget(ConsoleTarget target);
// Writes to the log only (nothing on the console).
void LogOnlyF(const char* format, ...) TAVIN_PRINTF_FORMAT(1, 2);
void LogRaw(const char* text, size_t length);

// Bright text on a terminal; nothing at all otherwise, and never anything in the log.
void SetHighlight(bool on);

// Milliseconds of wall time since the process started.
int32_t NowMs();

// A random 64-bit word (SplitMix64), seeded at the first draw from the clocks and the process id,
// so that every run draws other numbers.
uint64_t RandomWord();
// The same generator on a state of the caller's: the same seed, the same numbers.
uint64_t RandomWordFrom(uint64_t& state);

// "info string " under UCI, else nothing: the start of a message line that is no protocol reply.
const char* InfoPrefix();

// The white space between the words of a command line: blanks and tabs.
constexpr bool IsCommandBlank(char c) { return c == ' ' || c == '\t'; }
// A command line as the handlers read it, in place: the blanks, tabs and line ends before and
// after it go, and those inside it become blanks (a run of them still separates two words, and
// a free text such as a path keeps its inner blanks as they were).
void TrimCommandLine(std::string& line);
std::string CommandText(std::string_view line);

// True when the line's first word (after any blanks) is a prefix of the keyword at least
// minLength long.
bool MatchCommand(const char* line, const char* keyword, int minLength);

// The n-th blank-separated word of the line (0 is the command word), or an empty view. A run of
// blanks (or tabs) is one separator.
std::string_view NthWord(const char* line, int n);
// The text after the first n words and the blanks that follow them (empty when there is none).
const char* RestAfterWords(const char* line, int n);
// Leading decimal integer of a word (optional sign); fallback when there are no digits. Values
// beyond the 32-bit range are clamped.
int32_t WordToInt(std::string_view word, int32_t fallback);
double WordToDouble(std::string_view word, double fallback);
