// The README and the manual page hold the engine's command table and option table, both ways:
// every command with its abbreviation and every option with its kind, default and range, and
// nothing that the tables do not have. The console's help is printed from the command table.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "shell/commands.h"
#include "shell/options.h"
#include "tests/build_paths.h"

namespace {

const std::string SourceFolder = std::string(TAVIN_TEST_DATA) + "/../../";

std::string ReadText(const std::string& name) {
  std::ifstream file(SourceFolder + name);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The text from the line that starts with the heading to the next heading of that level.
std::string Section(const std::string& text, const std::string& heading, const std::string& next) {
  const size_t start = text.find("\n" + heading);
  if (start == std::string::npos) return "";
  const size_t end = text.find("\n" + next, start + 1);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells;
  std::string cell;
  for (size_t i = 1; i < row.size(); i++) {
    if (row[i] == '\\' && i + 1 < row.size() && row[i + 1] == '|') {
      cell += '|';
      i++;
    } else if (row[i] == '|') {
      const size_t first = cell.find_first_not_of(' ');
      cells.push_back(first == std::string::npos ? "" : cell.substr(first, cell.find_last_not_of(' ') - first + 1));
      cell.clear();
    } else {
      cell += row[i];
    }
  }
  return cells;
}

std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  for (size_t at = 0;;) {
    const size_t next = text.find(separator, at);
    parts.push_back(text.substr(at, next - at));
    if (next == std::string::npos) return parts;
    at = next + separator.size();
  }
}

std::string FirstWord(const std::string& text) {
  const size_t start = text.find_first_not_of(' ');
  return text.substr(start, text.find(' ', start) - start);
}

// The rows of the markdown table under the header line, as cells.
std::vector<std::vector<std::string>> TableRows(const std::string& section, const std::string& header) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(section.substr(section.find(header)));
  std::string line;
  std::getline(lines, line);
  std::getline(lines, line);
  while (std::getline(lines, line) && line.rfind("|", 0) == 0) rows.push_back(Cells(line));
  return rows;
}

std::string KindWord(OptionKind kind) {
  switch (kind) {
    case OptionSpin: return "spin";
    case OptionCheck: return "check";
    case OptionButton: return "button";
    case OptionString: return "string";
  }
  return "";
}

// Each command word and its abbreviation, as the table has them.
std::map<std::string, int> TableCommands() {
  std::map<std::string, int> commands;
  for (int i = 0; i < CommandCount; i++) commands[CommandTable[i].keyword] = CommandTable[i].minLength;
  return commands;
}

TEST(Documents, TheReadmesCommandTableIsTheEnginesCommandTable) {
  const std::string section = Section(ReadText("README.md"), "## Console commands", "## ");
  std::map<std::string, int> listed;
  for (const std::vector<std::string>& row : TableRows(section, "| Command | Min |")) {
    ASSERT_EQ(row.size(), 3u);
    const std::vector<std::string> usages = Split(row[0], ", ");
    const std::vector<std::string> lengths = Split(row[1], ", ");
    ASSERT_EQ(usages.size(), lengths.size()) << row[0];
    for (size_t i = 0; i < usages.size(); i++) {
      const std::string usage = usages[i].substr(1, usages[i].size() - 2);
      listed[FirstWord(usage)] = std::stoi(lengths[i]);
      for (int k = 0; k < CommandCount; k++)
        if (FirstWord(usage) == CommandTable[k].keyword) {
          EXPECT_EQ(usage, CommandTable[k].usage);
        }
    }
  }
  EXPECT_EQ(listed, TableCommands());
}

TEST(Documents, TheReadmesOptionTableIsTheEnginesOptionTable) {
  const std::string section = Section(ReadText("README.md"), "## Options", "## ");
  std::map<std::string, std::string> listed, table;
  for (const std::vector<std::string>& row : TableRows(section, "| Option | Kind |")) {
    ASSERT_EQ(row.size(), 5u);
    listed[row[0]] = row[1] + " " + row[2] + " " + row[3];
  }
  for (int i = 0; i < OptionCount; i++) {
    const OptionEntry& option = Options[i];
    std::string shown = KindWord(option.kind) + " ";
    if (option.kind == OptionSpin)
      shown += std::to_string(option.defaultValue) + " " + std::to_string(option.min) + " to " +
               std::to_string(option.max);
    if (option.kind == OptionCheck) shown += std::string(option.defaultValue ? "true" : "false") + " ";
    if (option.kind == OptionButton) shown += " ";
    if (option.kind == OptionString) shown += "`" + std::string(option.defaultText) + "` ";
    table["`" + std::string(option.name) + "`"] = shown;
  }
  EXPECT_EQ(listed, table);
}

// troff without its font changes and quotes.
std::string PlainTroff(std::string line) {
  for (const char* macro : {".BR ", ".BI ", ".RB ", ".IB ", ".B ", ".I "})
    if (line.rfind(macro, 0) == 0) line = line.substr(std::string(macro).size());
  line = std::regex_replace(line, std::regex("\\\\f[RPIB]|\""), "");
  return line;
}

TEST(Documents, TheManualPagesCommandsAndOptionsAreTheTables) {
  const std::string manual = ReadText("tavin.6");
  // COMMANDS: each entry's line after .TP, "word [n]" for every command it names.
  std::map<std::string, int> listed;
  std::istringstream commands(Section(manual, ".SH COMMANDS", ".SH "));
  for (std::string line, previous; std::getline(commands, line); previous = line) {
    if (previous != ".TP") continue;
    const std::string plain = PlainTroff(line);
    const std::regex length("\\[(\\d+)\\]");
    size_t from = 0;
    for (std::sregex_iterator it(plain.begin(), plain.end(), length), end; it != end; ++it) {
      std::string part = plain.substr(from, size_t(it->position()) - from);
      if (part.rfind(", ", 0) == 0) part = part.substr(2);
      listed[FirstWord(part)] = std::stoi((*it)[1].str());
      from = size_t(it->position() + it->length());
    }
  }
  EXPECT_EQ(listed, TableCommands());

  // The UCI section names each option in bold, and on the next line in brackets its range or kind
  // ("(1 to 1024 megabytes", "(a check box").
  const std::string uci = Section(manual, ".SS UCI", ".PP");
  const char* kinds[] = {"", "a check box", "a button", "a string"};
  std::map<std::string, std::string> options, table;
  const std::regex named("\n\\.B ([^\n]+)\n\\((\\d+ to \\d+|a check box|a button|a string)");
  for (std::sregex_iterator it(uci.begin(), uci.end(), named), end; it != end; ++it)
    options[(*it)[1].str()] = (*it)[2].str();
  for (int i = 0; i < OptionCount; i++) {
    const OptionEntry& option = Options[i];
    table[option.name] = option.kind == OptionSpin ? std::to_string(option.min) + " to " + std::to_string(option.max)
                                                   : kinds[option.kind];
  }
  EXPECT_EQ(options, table);
}

}  // namespace
