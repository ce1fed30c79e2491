// Syzygy table files before the probing library sees them: the published size and checksum of
// every standard file, the folders of a path, and the checks of one file (its size, its header,
// the layout the probing code reads).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A table file's kind, from its extension: win-draw-loss (.rtbw) or distance to zeroing (.rtbz).
enum TableKind { TableWdl, TableDtz };

// One ending's two files as the table distributors publish them.
struct PublishedTable {
  char ending[9];        // "KRvKP"
  uint64_t bytes[2];     // by TableKind
  uint8_t md5[2][16];
};

// The published facts of an ending (nullptr: no standard table has this name).
const PublishedTable* FindPublishedTable(std::string_view ending);

// The ending and kind of a table file name ("KRvKP.rtbw"); false for a name of another kind of
// file (no table extension, or an ending no standard table has).
bool ParseTableFileName(std::string_view fileName, std::string& ending, TableKind& kind);

// The folders of a path: split on PathListSeparator (platform/platform.h), empty parts dropped, a
// folder named twice (also written another way, such as "A/" beside "A") kept once, where it
// first appears.
std::vector<std::string> SplitTablePath(std::string_view path);

// Why the table file cannot be used, in a few words ("" when it can): not a regular file, a size
// other than the published one, a header that is no table of its kind, or a layout the probing
// code would read past (symbols that refer to themselves or past their table, piece lists that are
// not the ending's, code lengths out of range), and for a file of up to 1 MiB a checksum other
// than the published one. Of a larger file it reads only the head.
std::string TableFileFault(const std::string& file, std::string_view ending, TableKind kind);
