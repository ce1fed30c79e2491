// Whole lines of the files that the file commands read (epdtest, load, mt).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// As for a line of input: a longer line is read to its end and refused as a whole.
constexpr size_t MaxFileLineBytes = size_t(1) << 20;

enum FileLineResult : int { FileLine = 0, FileLineTooLong = 1, FileEnd = 2, FileStopped = 3 };

// Reads the next whole line of the file, its line end included, however long it is; only a line
// of at most MaxFileLineBytes is kept (a longer one gives FileLineTooLong and an empty text).
// Inside a very long line mayGoOn, when given, is asked every megabyte whether to go on
// (FileStopped when not).
FileLineResult ReadFileLine(FILE* file, std::string& line, bool (*mayGoOn)() = nullptr);

// True when the line holds nothing but blanks, tabs and line ends.
bool IsBlankLine(const std::string& line);

// Tabs count as blanks.
void TabsToBlanks(std::string& line);
