// Replays the kept fuzz inputs through the fuzz harnesses, so that every input that once showed a
// fault stays a regression test of the normal suite.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "tests/build_paths.h"

namespace {

using Harness = std::string (*)(const uint8_t*, size_t);

// One replay case: a folder of kept inputs and the harness that each file in it goes through.
struct CorpusCase {
  const char* folder;
  Harness harness;
};

// GoogleTest finds this by argument-dependent lookup and prints the folder name instead of the
// struct's raw bytes.
void PrintTo(const CorpusCase& c, std::ostream* out) { *out << c.folder; }

const CorpusCase Cases[] = {
    {"position", CheckPosition},
    {"move_text", CheckMoveText},
    {"pgn", CheckPgn},
    {"session", RunSession},
    {"book_session", RunBookSession},
};

class FuzzCorpus : public testing::TestWithParam<CorpusCase> {};

TEST_P(FuzzCorpus, EveryKeptInputPassesTheHarness) {
  // Must come before any harness call, since it builds the tables and puts a pipe in place of
  // standard input; repeat calls return at once.
  FuzzInit();
  const std::filesystem::path folder = std::filesystem::path(TAVIN_FUZZ_CORPUS) / GetParam().folder;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.is_regular_file()) files.push_back(entry.path());
  // Without this, an empty folder would pass with nothing replayed.
  ASSERT_FALSE(files.empty()) << folder;
  for (const std::filesystem::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string failure;
    {
      // Lives only in this block, so standard output is back before the expectation below reports.
      QuietStdout quiet;
      failure = GetParam().harness(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    // An empty string means success; a failure here still lets the remaining files run.
    EXPECT_EQ(failure, "") << file;
  }
}

// Test names allow only letters, digits and underscores and must be unique, so folder names are
// bound by that too.
std::string CaseName(const testing::TestParamInfo<CorpusCase>& param) { return param.param.folder; }

INSTANTIATE_TEST_SUITE_P(Harnesses, FuzzCorpus, testing::ValuesIn(Cases), CaseName);

}  // namespace
