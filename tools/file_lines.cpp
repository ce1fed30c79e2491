// Whole lines of the files that the file commands read.
#include "tools/file_lines.h"

#include <algorithm>

#include "platform/platform.h"

FileLineResult ReadFileLine(FILE* file, std::string& line, bool (*mayGoOn)()) {
  line.clear();
  size_t length = 0;  // of the whole line without its line end, what is dropped included
  bool anything = false, lineEnd = false;
  for (int c; (c = GetByteUnlocked(file)) != EOF;) {
    anything = true;
    if (c == '\n') {
      lineEnd = true;
      break;
    }
    if (length < MaxFileLineBytes) line += char(c);
    length++;
    if (mayGoOn && length % (size_t(1) << 20) == 0 && !mayGoOn()) return FileStopped;
  }
  if (!anything) return FileEnd;
  if (length > MaxFileLineBytes) {
    line.clear();
    return FileLineTooLong;
  }
  if (lineEnd) line += '\n';
  return FileLine;
}

bool IsBlankLine(const std::string& line) { return line.find_first_not_of(" \t\r\n") == std::string::npos; }

void TabsToBlanks(std::string& line) { std::replace(line.begin(), line.end(), '\t', ' '); }
