// The option table and the setoption line.
#include "shell/options.h"

#include <algorithm>
#include <cctype>

#include "book/polyglot.h"
#include "search/ordering.h"
#include "search/state.h"
#include "search/strength.h"
#include "search/tablebases.h"
#include "search/threads.h"
#include "search/tt.h"
#include "shell/clock.h"
#include "shell/console.h"
#include "shell/game.h"

namespace {

// The tables start at 30.4 MB for the main table and 1.6 MB for the pawn table.
constexpr int32_t DefaultHashMegabytes = 32;

void SetHash(int32_t megabytes) { ResizeHashTables(megabytes); }
void SetMultiPv(int32_t lines) { MultiPV = lines; }
void SetPonder(int32_t on) { PonderOption = on; }
void ClearHash(int32_t) { ForgetGames(); }
// During a search the new count takes effect when the search ends.
void SetThreads(int32_t count) { SetThreadsOption(count); }
void SetMoveOverhead(int32_t ms) { GameClock.overheadMs = ms; }
// Positions set from here on are read and written in the mode; the one set stays as it was read.
void SetChess960(int32_t on) { Chess960Mode = on != 0; }
void SetLimitStrength(int32_t on) { Strength.limited = on != 0; }
void SetElo(int32_t elo) { Strength.elo = elo; }

bool SameName(std::string_view given, std::string_view wanted) {
  return given.size() == wanted.size() &&
         std::equal(given.begin(), given.end(), wanted.begin(),
                    [](char a, char b) { return std::tolower((unsigned char)a) == std::tolower((unsigned char)b); });
}

}  // namespace

const OptionEntry Options[] = {
    {"Hash", OptionSpin, DefaultHashMegabytes, 1, MaxHashMegabytes, false, SetHash},
    // More lines than the root keeps records for cannot be printed.
    {"MultiPV", OptionSpin, 1, 1, MultiPvCapacity, true, SetMultiPv},
    {"Ponder", OptionCheck, 0, 0, 1, false, SetPonder},
    {"Clear Hash", OptionButton, 0, 0, 0, false, ClearHash},
    {"Threads", OptionSpin, 1, 1, MaxThreads, false, SetThreads},
    // The time a move spends between the engine and the clock (a remote front end, the network).
    {"Move Overhead", OptionSpin, 0, 0, 5000, false, SetMoveOverhead},
    // Syzygy tablebases: folders joined by ':'. The tables load between searches, never during one.
    {"SyzygyPath", OptionString, 0, 0, 0, false, nullptr, "<empty>", SetSyzygyPath},
    // The least remaining depth at which the search probes.
    {"SyzygyProbeDepth", OptionSpin, 1, 1, 100, false, SetSyzygyProbeDepth},
    // Cursed wins and blessed losses (decided only past the fifty-move rule) count as draws.
    {"Syzygy50MoveRule", OptionCheck, 1, 0, 1, false, SetSyzygy50MoveRule},
    // The most pieces on the board for a probe.
    {"SyzygyProbeLimit", OptionSpin, 7, 0, 7, false, SetSyzygyProbeLimit},
    // The opening book: the engine plays from it in its games while OwnBook is on and a file is set.
    {"OwnBook", OptionCheck, 0, 0, 1, false, SetOwnBook},
    {"Book File", OptionString, 0, 0, 0, false, nullptr, "<empty>", SetBookFile},
    {"UCI_Chess960", OptionCheck, 0, 0, 1, false, SetChess960},
    // Play at the rating of UCI_Elo (search/strength.h); only a think on the clock is weakened.
    {"UCI_LimitStrength", OptionCheck, 0, 0, 1, false, SetLimitStrength},
    {"UCI_Elo", OptionSpin, StrengthEloDefault, StrengthEloMin, StrengthEloMax, false, SetElo},
};
const int OptionCount = int(sizeof Options / sizeof Options[0]);

const OptionEntry* FindOption(std::string_view name) {
  for (const OptionEntry& option : Options)
    if (SameName(name, option.name)) return &option;
  return nullptr;
}

void ForgetGames() {
  ClearHashTables();
  ClearHistory();
}

void PrintUciOptions() {
  for (const OptionEntry& option : Options) {
    switch (option.kind) {
      case OptionSpin:
        EmitF("option name %s type spin default %d min %d max %d\n", option.name, int(option.defaultValue),
              int(option.min), int(option.max));
        break;
      case OptionCheck:
        EmitF("option name %s type check default %s\n", option.name, option.defaultValue ? "true" : "false");
        break;
      case OptionButton:
        EmitF("option name %s type button\n", option.name);
        break;
      case OptionString:
        EmitF("option name %s type string default %s\n", option.name, option.defaultText);
        break;
    }
  }
}

void SetOption(const OptionEntry& option, std::string_view value) {
  const std::string text(value);
  switch (option.kind) {
    case OptionButton:
      option.apply(0);
      return;
    case OptionString:
      return option.applyText(value);
    case OptionCheck:
      // UCI says true or false, xboard 1 or 0.
      if (value == "true" || value == "1") return option.apply(1);
      if (value == "false" || value == "0") return option.apply(0);
      return EmitF("%s%s value %s refused: true or false\n", InfoPrefix(), option.name,
                   value.empty() ? "(none)" : text.c_str());
    case OptionSpin: {
      // A word without a leading number is no value at all.
      if (WordToInt(value, -1) != WordToInt(value, 0))
        return EmitF("%s%s value %s refused: a number from %d to %d\n", InfoPrefix(), option.name,
                     value.empty() ? "(none)" : text.c_str(), int(option.min), int(option.max));
      const int32_t given = WordToInt(value, 0);
      const int32_t number = std::clamp(given, option.min, option.max);
      if (number != given)
        EmitF("%s%s value %d out of range: using %d\n", InfoPrefix(), option.name, int(given), int(number));
      return option.apply(number);
    }
  }
}

void SetOptionLine(const char* line) {
  const std::string name = OptionName(line);
  if (name.empty()) return Emit("info string setoption without an option name\n");
  const OptionEntry* option = FindOption(name);
  if (option == nullptr) return EmitF("info string unknown option %s\n", name.c_str());
  SetOption(*option, OptionValue(line, option->kind == OptionString));
}

bool OptionActsDuringSearch(const char* line) {
  const OptionEntry* option = FindOption(OptionName(line));
  return option != nullptr && option->duringSearch;
}

const OptionEntry* XboardOption(const char* line, std::string_view& value) {
  const std::string_view text = RestAfterWords(line, 1);
  const size_t equals = text.find('=');
  value = equals == std::string_view::npos ? std::string_view() : text.substr(equals + 1);
  while (!value.empty() && IsCommandBlank(value.front())) value.remove_prefix(1);
  // The name's words, a run of blanks between two of them as one blank.
  const std::string nameText(text.substr(0, equals));
  std::string name;
  for (int n = 0; !NthWord(nameText.c_str(), n).empty(); n++) {
    if (n > 0) name += ' ';
    name += NthWord(nameText.c_str(), n);
  }
  return FindOption(name);
}

void PrintXboardOptionFeatures() {
  for (const OptionEntry& option : Options) {
    // xboard has its own word for this one (variant)
    if (std::string_view(option.name) == "UCI_Chess960") continue;
    switch (option.kind) {
      case OptionSpin:
        EmitF("feature option=\"%s -spin %d %d %d\"\n", option.name, int(option.defaultValue), int(option.min),
              int(option.max));
        break;
      case OptionCheck:
        EmitF("feature option=\"%s -check %d\"\n", option.name, int(option.defaultValue));
        break;
      case OptionButton:
        EmitF("feature option=\"%s -button\"\n", option.name);
        break;
      case OptionString:
        EmitF("feature option=\"%s -string %s\"\n", option.name, option.defaultText);
        break;
    }
  }
}

std::string OptionName(const char* line) {
  std::string name;
  for (int n = 2;; n++) {
    const std::string_view word = NthWord(line, n);
    if (word.empty() || word == "value") return name;
    if (!name.empty()) name += ' ';
    name += word;
  }
}

std::string_view OptionValue(const char* line, bool wholeText) {
  for (int n = 2;; n++) {
    const std::string_view word = NthWord(line, n);
    if (word.empty()) return {};
    if (word == "value") return wholeText ? RestAfterWords(line, n + 1) : NthWord(line, n + 1);
  }
}
