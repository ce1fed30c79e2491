// The positions of the shared EPD suites in tests/data, for tests that walk them all.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>

#include "board/board.h"
#include "tests/build_paths.h"

// Calls visit(board, line) for every line of the named suites that reads as the position of an
// EPD line; a suite that cannot be opened fails the test.
inline void ForEachSuitePosition(std::initializer_list<const char*> names,
                                 const std::function<void(Board&, const char*)>& visit) {
  for (const char* name : names) {
    const std::string path = std::string(TAVIN_TEST_DATA) + "/" + name;
    FILE* file = std::fopen(path.c_str(), "r");
    ASSERT_NE(file, nullptr) << path;
    char line[4096];
    while (std::fgets(line, sizeof line, file)) {
      line[std::strcspn(line, "\r\n")] = 0;
      static Board board;
      if (std::strlen(line) < 5 || ReadEpd(board, line) != 1) continue;
      visit(board, line);
    }
    std::fclose(file);
  }
}
