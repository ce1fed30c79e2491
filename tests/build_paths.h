// Where the tests find the engine binary they start, their data and the fuzz inputs. The build
// writes the values into one source file of its own, so that no other compile depends on the
// folder the checkout is in and a fresh clone elsewhere takes its objects from the compiler cache.
#pragma once

extern const char* const TavinBinaryPath;
extern const char* const TavinTestDataPath;
extern const char* const TavinFuzzCorpusPath;
extern const char* const TavinFuzzTablesPath;

#define TAVIN_BINARY TavinBinaryPath
#define TAVIN_TEST_DATA TavinTestDataPath
#define TAVIN_FUZZ_CORPUS TavinFuzzCorpusPath
#define TAVIN_FUZZ_TABLES TavinFuzzTablesPath
