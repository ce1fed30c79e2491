// The input polls during a search, and the option lines that act during one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Sets MultiPV from a "setoption name MultiPV value N" line, within its range 1 to 128; other
// options are left alone.
void SetMultiPvFromLine(const char* line);
// Sets the Threads option from a "setoption name Threads value N" line; other options are left
// alone. During a search the new count takes effect when the search ends.
void SetThreadsFromLine(const char* line);

// Set by the analysis poll when it ended the search for lines that the analysis handles (a move,
// a take-back, a new position) before it goes on; the lines wait in the pending queue.
extern int AnalysisRestart;

// Whether a setoption line names the option (case-insensitive, as UCI asks; a name may have
// blanks in it), and the word after "value" (empty when there is none).
bool OptionIs(const char* line, const char* name);
std::string OptionName(const char* line);
std::string_view OptionValue(const char* line);
