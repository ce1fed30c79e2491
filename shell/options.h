// The engine's options: one table, from which UCI's "option name" lines are printed and by which
// every "setoption" line is read, checked and carried out. A new option is one entry there, its
// handler, and its lines in the README and the manual page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum OptionKind : uint8_t { OptionSpin, OptionCheck, OptionButton, OptionString };

struct OptionEntry {
  const char* name;
  OptionKind kind;
  int32_t defaultValue;  // a spin's number, a check's 0 or 1
  int32_t min;           // a spin's range
  int32_t max;
  // Carried out at once when it arrives during a search; any other option waits for the command
  // loop, as most lines do.
  bool duringSearch;
  // Receives a spin's value within its range, a check's 0 or 1, nothing for a button.
  void (*apply)(int32_t value);
  // A string's default text and handler, which checks the text itself.
  const char* defaultText = nullptr;
  void (*applyText)(std::string_view text) = nullptr;
};

extern const OptionEntry Options[];
extern const int OptionCount;

// The option lines of UCI's answer to "uci", and xboard's option features, in the table's order.
void PrintUciOptions();
void PrintXboardOptionFeatures();

// The option of that name (matched without regard to case), or nullptr.
const OptionEntry* FindOption(std::string_view name);
// Sets the option from the text of its value: a spin value outside its range is clamped, and one
// that is no number refused, with one line each; a check takes true or false (UCI) and 1 or 0
// (xboard); a button ignores the value; a string takes the whole text.
void SetOption(const OptionEntry& option, std::string_view value);

// Carries out a "setoption name NAME [value VALUE]" line; an unknown or missing name is answered
// with one line.
void SetOptionLine(const char* line);

// What one game leaves behind for the next, gone: the hash tables, the killers and the history
// (the "Clear Hash" button, and "ucinewgame").
void ForgetGames();

// The option that an xboard line "option NAME=VALUE" (or "option NAME", a button) names, or
// nullptr; value is the text after the "=".
const OptionEntry* XboardOption(const char* line, std::string_view& value);

// Whether the option that the setoption line names is carried out during a search.
bool OptionActsDuringSearch(const char* line);

// The name of a setoption line (the words between "name" and "value"), and the word after
// "value" (empty when there is none), or for a string the rest of the line after it.
std::string OptionName(const char* line);
std::string_view OptionValue(const char* line, bool wholeText = false);
