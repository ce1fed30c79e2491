// File names as a Windows user writes them, with a drive letter and backslashes, through the
// Windows build under Wine (TAVIN_ENGINE, make test-windows), where drive Z: is the Linux root:
// the book, the tablebase folders joined by ';', a position file and an annotation's input and
// output. Skipped for the build's own binary.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/build_paths.h"
#include "tests/shell/engine_process.h"

namespace {

// The Linux path as Wine shows it to a Windows program.
std::string WindowsPath(const std::string& path) {
  std::string result = "Z:" + path;
  for (char& c : result)
    if (c == '/') c = '\\';
  return result;
}

TEST(WindowsPaths, DriveLettersAndBackslashesInOptionsAndCommands) {
  if (EngineIsTheBuildsOwn()) GTEST_SKIP() << "for the Windows build under Wine";
  const std::string data = WindowsPath(TAVIN_TEST_DATA);
  EngineProcess engine;
  engine.Send("uci\nsetoption name Book File value " + data + "\\book\\tiny.bin\nsetoption name SyzygyPath value " +
              data + "\\syzygy;" + data + "\\book\nload " + data + "\\bk.epd 2\nisready\n");
  const std::string out = engine.ReadUntil("readyok\n", 20000);
  EXPECT_NE(out.find("info string book " + data + "\\book\\tiny.bin: 31 entries\n"), std::string::npos) << out;
  if (out.find("not built with tablebase support") == std::string::npos) {
    EXPECT_NE(out.find("info string found 7 WDL and 7 DTZ tablebase files, up to 4 pieces\n"), std::string::npos)
        << out;
  }
  EXPECT_EQ(out.find("Can't open file"), std::string::npos) << out;
  EXPECT_EQ(out.find("refused"), std::string::npos) << out;
  engine.Send("quit\n");
  EXPECT_EQ(engine.Wait(), 0);
}

TEST(WindowsPaths, AnnotationReadsAndWritesWindowsNames) {
  if (EngineIsTheBuildsOwn()) GTEST_SKIP() << "for the Windows build under Wine";
  const std::filesystem::path output = std::filesystem::temp_directory_path() / "tavin-windows-annotation.pgn";
  std::filesystem::remove(output);
  EngineProcess engine({"annotate", WindowsPath(std::string(TAVIN_TEST_DATA) + "/annotate_games.pgn"), "--depth",
                        "1", "--out", WindowsPath(output.string())});
  engine.ReadAll(60000);
  EXPECT_EQ(engine.Wait(60000), 0);
  std::stringstream text;
  text << std::ifstream(output, std::ios::binary).rdbuf();
  EXPECT_NE(text.str().find("[%eval "), std::string::npos) << text.str();
  std::filesystem::remove(output);
}

}  // namespace
