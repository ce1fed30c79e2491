# make run: build a release binary and start the engine at the console.
# make test: build everything and run every test.
# make test-sanitize: the unit and transcript tests and the kept fuzz inputs again in a debug build
#   with address and undefined-behaviour checks that keeps to the written bit operations (as
#   make test-portable does); the end-to-end runs (ctest label e2e: installation, soak games,
#   front ends) are left to make test.
# make test-tsan: the search and session tests and the kept fuzz inputs (several search threads
#   among them) under the thread sanitizer; any report fails the run.
# make test-portable: the unit and transcript tests and the kept fuzz inputs again in a release
#   build that keeps to the written bit operations; the end-to-end runs are left to make test.
# make fuzz: build the fuzz targets with clang and run each for FUZZ_SECONDS.
# make soak: SOAK_GAMES self-play games through the real binary, judged by Stockfish.
# make EXE=NAME: the profile-guided engine (where the compiler can) as NAME beside this Makefile.
# make dist: the release packages in dist/ (see the README), make test-dist: and their checks.
# make windows: tavin.exe for 64-bit Windows in $(WINDOWS_BUILD), cross-compiled with mingw-w64
#   (with tablebases when FATHOM_SOURCE=DIR names a fathom source folder).
# make test-windows: the Windows build's tests under Wine, the engine sessions against tavin.exe
#   and a fastchess match of tavin.exe against the Linux build (tests/windows/run.sh), from a
#   build in $(WINDOWS_TEST_BUILD) without link-time optimisation, which links the test programs
#   in a fraction of the time.
# make clean: every build folder and package made here, and NAME.
# make run, make build, make EXE=NAME and make install need only make and a C++20 compiler: without
# cmake on the machine the engine is built by the rules at the end of this file. The tests are
# built where GoogleTest is found, the benchmarks where Google Benchmark is; CMake says when not.
# Every script is called through its interpreter, so that a tree unpacked without run bits builds.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# FATHOM_SOURCE=DIR: the tablebase probing code compiled from that fathom source folder.
FATHOM_SOURCE ?=
ifneq ($(FATHOM_SOURCE),)
CMAKE_FLAGS += -DTAVIN_FATHOM_SOURCE=$(abspath $(FATHOM_SOURCE))
endif
PREFIX ?= /usr/local
DESTDIR ?=
CMAKE ?= cmake

SANITIZE_BUILD ?= build-sanitize
TSAN_BUILD ?= build-tsan
PORTABLE_BUILD ?= build-portable
PROFILE_BUILD ?= $(CURDIR)/build-profile
PLAIN_BUILD ?= $(CURDIR)/build-make
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 20
WINDOWS_BUILD ?= build-windows
WINDOWS_TEST_BUILD ?= build-windows-test
SOAK_GAMES ?= 300
# The merge of clang's raw profile counts: the llvm-profdata of the compiler's own version.
LLVM_PROFDATA ?= $(shell $(CXX) -print-prog-name=llvm-profdata 2>/dev/null)

.PHONY: all exe engine build profile-build run test bench clean install uninstall test-sanitize \
  test-tsan test-portable fuzz soak plain-engine plain-profile-build dist dist-linux dist-windows test-dist \
  windows test-windows

# configure DIR, FLAGS: a configure that fails leaves no cache behind, so that the next make
# configures afresh once the cause is mended.
configure = $(CMAKE) -S . -B $(1) $(2) || { rm -f $(1)/CMakeCache.txt; exit 1; }

HAVE_CMAKE := $(shell command -v $(CMAKE) 2>/dev/null)
ifeq ($(HAVE_CMAKE),)
RELEASE_ENGINE := $(PLAIN_BUILD)/release/tavin
PROFILED_ENGINE := $(PLAIN_BUILD)/profile/tavin
else
RELEASE_ENGINE := $(BUILD)/tavin
PROFILED_ENGINE := $(PROFILE_BUILD)/tavin
endif

# make EXE=NAME: the engine as NAME beside this Makefile, as distributed testing frameworks build
# engines: the profile-guided build where the compiler can make one, else the plain release build.
EXE ?=
ifeq ($(EXE),)
all: build
else
all: exe
endif

# The profile-guided engine is made again only when a source or a build file has changed since,
# so that make install after make EXE=NAME (or the other way round) takes no second build.
.DELETE_ON_ERROR:
ENGINE_INPUTS := $(filter-out build%,$(wildcard */*.cpp */*.h */*.c)) main.cpp CMakeLists.txt Makefile \
  bench/train.sh
ifeq ($(PLAIN_DIR),)
$(PROFILED_ENGINE): $(ENGINE_INPUTS)
	$(MAKE) profile-build
endif

exe:
	@test -n "$(EXE)" || { echo "make exe needs EXE=NAME"; exit 1; }
	if $(MAKE) $(PROFILED_ENGINE); then cp $(PROFILED_ENGINE) $(EXE); \
	else echo "no profile-guided build here: the plain release build instead"; \
	  $(MAKE) engine && cp $(RELEASE_ENGINE) $(EXE); fi

ifeq ($(HAVE_CMAKE),)
# Without cmake: the engine alone, by the rules at the end of this file.
engine build: plain-engine
profile-build: plain-profile-build
test bench test-sanitize test-tsan test-portable fuzz soak:
	@echo "make $@ needs cmake (Debian: cmake)"; exit 1
else
$(BUILD)/CMakeCache.txt:
	$(call configure,$(BUILD),-DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS))

build: $(BUILD)/CMakeCache.txt
	$(CMAKE) --build $(BUILD) -j $(JOBS)

engine: $(BUILD)/CMakeCache.txt
	$(CMAKE) --build $(BUILD) -j $(JOBS) --target tavin

# make profile-build: a release build guided by the counts of a training run (bench/train.sh),
# in $(PROFILE_BUILD); it must find the same bench node count as the instrumented build did.
profile-build:
	$(call configure,$(PROFILE_BUILD),-DCMAKE_BUILD_TYPE=Release -DTAVIN_TESTS=OFF -DTAVIN_BENCH=OFF \
	  -DTAVIN_LTO=ON -DTAVIN_PGO=generate $(CMAKE_FLAGS))
	find $(PROFILE_BUILD) -name '*.gcda' -delete
	rm -rf $(PROFILE_BUILD)/profile
	$(CMAKE) --build $(PROFILE_BUILD) -j $(JOBS) --target tavin
	bash bench/train.sh $(PROFILE_BUILD) $(LLVM_PROFDATA)
	$(call configure,$(PROFILE_BUILD),-DTAVIN_PGO=use)
	$(CMAKE) --build $(PROFILE_BUILD) -j $(JOBS) --target tavin
	$(PROFILE_BUILD)/tavin bench | grep '^Nodes searched:' | cmp -s - $(PROFILE_BUILD)/training-nodes || \
	  { echo "the profile build searches another tree than its training build"; exit 1; }

test: build
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

# Tests of the release build that the sanitizer builds leave out, as they do the e2e runs: whole
# tablebase games played to mate through the binary (half a minute and more under a sanitizer)
# and, under the thread sanitizer, the single-threaded bench and a 4 GB table, whose shadow
# memory alone takes most of half a minute.
ONCE_TESTS = TablebaseEngine\.WonEndingsArePlayedToMate
ONCE_TSAN_TESTS = Bench\.CommandLinePrintsTheSignature|Uci\.LargeHashIsAccepted

# At -O0: at -O1 GCC 12's undefined-behaviour checks take the address of a thread_local table
# for a null pointer.
test-sanitize:
	$(call configure,$(SANITIZE_BUILD),-DCMAKE_BUILD_TYPE=Debug -DTAVIN_SANITIZE=ON -DTAVIN_PORTABLE=ON \
	  -DTAVIN_BENCH=OFF)
	$(CMAKE) --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && UBSAN_OPTIONS=print_stacktrace=1 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  ctest --output-on-failure --no-tests=error -j $(JOBS) -LE e2e -E '$(ONCE_TESTS)'

# Only these test programs are built; ctest leaves out the stand-ins of the others
# and the front-end, installation and soak runs, which make test covers.
test-tsan:
	$(call configure,$(TSAN_BUILD),-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVIN_TSAN=ON -DTAVIN_BENCH=OFF)
	$(CMAKE) --build $(TSAN_BUILD) -j $(JOBS) --target tavin search_tests shell_tests fuzz_corpus_tests
	cd $(TSAN_BUILD) && TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1" \
	  ctest --output-on-failure --no-tests=error -j $(JOBS) -LE e2e -E '_NOT_BUILT$$|$(ONCE_TESTS)|$(ONCE_TSAN_TESTS)'
# The processor's bit instructions off: the folded-multiply bit scan, the parallel bit count and
# the multiply-and-shift slider index, whatever the processor has.
test-portable:
	$(call configure,$(PORTABLE_BUILD),-DCMAKE_BUILD_TYPE=Release -DTAVIN_PORTABLE=ON -DTAVIN_BENCH=OFF)
	$(CMAKE) --build $(PORTABLE_BUILD) -j $(JOBS)
	cd $(PORTABLE_BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS) -LE e2e

# Each target starts from the kept inputs in fuzz/corpus and writes what it finds (and any crash
# input) under $(FUZZ_BUILD)/work, never into the source tree; JOBS targets run at a time.
fuzz:
	CXX=clang++ $(call configure,$(FUZZ_BUILD),-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVIN_FUZZ=ON \
	  -DTAVIN_TESTS=OFF -DTAVIN_BENCH=OFF)
	$(CMAKE) --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_position fuzz_move_text fuzz_pgn fuzz_session fuzz_book_session
	bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(JOBS) fuzz/corpus position move_text pgn session book_session

soak: build
	./$(BUILD)/tests/soak_client --engine ./$(BUILD)/tavin --oracle /usr/games/stockfish \
	  --games $(SOAK_GAMES) --jobs $(JOBS)

bench: build
	for b in $(BUILD)/bench/bench_*; do $$b; done
endif

run: engine
	$(RELEASE_ENGINE)

# make dist [FATHOM_SOURCE=DIR]: the release packages in $(DIST), named by the version in
# shell/version.h: tavin-VERSION-linux.tar.gz (static binaries for x86-64, profile-guided, and for
# ARM64, cross-compiled) and, where the Windows cross-build is set up, the Windows zip; each with
# the README, the manual page as text and the licence. Tablebases are in the binaries when fathom's
# source folder is given (Debian's library is shared, and for the build machine's processor only).
VERSION := $(shell sed -n 's/.*EngineName = "Tavin \([^ "]*\).*/\1/p' shell/version.h)
DIST ?= dist
DIST_BUILD ?= $(CURDIR)/build-dist
DIST_FATHOM = $(if $(FATHOM_SOURCE),-DTAVIN_FATHOM_SOURCE=$(abspath $(FATHOM_SOURCE)))
LINUX_PACKAGE := tavin-$(VERSION)-linux
WINDOWS_PACKAGE := tavin-$(VERSION)-windows-x86-64
dist: dist-linux dist-windows

$(DIST_BUILD)/tavin.txt: tavin.6
	@mkdir -p $(@D)
	groff -man -Tascii -P-cbou tavin.6 > $@

dist-linux: $(DIST_BUILD)/tavin.txt
	$(MAKE) profile-build PROFILE_BUILD=$(DIST_BUILD)/x86-64 CMAKE_FLAGS="-DTAVIN_STATIC=ON $(DIST_FATHOM)"
	$(call configure,$(DIST_BUILD)/arm64,-DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DTAVIN_STATIC=ON -DTAVIN_TESTS=OFF -DTAVIN_BENCH=OFF $(DIST_FATHOM))
	$(CMAKE) --build $(DIST_BUILD)/arm64 -j $(JOBS) --target tavin
	rm -rf $(DIST_BUILD)/$(LINUX_PACKAGE) && mkdir -p $(DIST_BUILD)/$(LINUX_PACKAGE) $(DIST)
	cp $(DIST_BUILD)/x86-64/tavin $(DIST_BUILD)/$(LINUX_PACKAGE)/tavin-x86-64
	cp $(DIST_BUILD)/arm64/tavin $(DIST_BUILD)/$(LINUX_PACKAGE)/tavin-arm64
	cp README.md LICENSE $(DIST_BUILD)/tavin.txt $(DIST_BUILD)/$(LINUX_PACKAGE)
	tar -C $(DIST_BUILD) -czf $(DIST)/$(LINUX_PACKAGE).tar.gz $(LINUX_PACKAGE)

# The Windows zip: tavin.exe of make windows (static, with tablebases from FATHOM_SOURCE), and the
# documents with Windows line ends.
dist-windows: $(DIST_BUILD)/tavin.txt
	@if ! command -v $(MINGW_CXX) > /dev/null; then \
	  echo "no $(MINGW_CXX) (Debian: g++-mingw-w64-x86-64-posix): no Windows package"; \
	else \
	  $(MAKE) windows WINDOWS_BUILD=$(DIST_BUILD)/windows && \
	  rm -rf $(DIST_BUILD)/$(WINDOWS_PACKAGE) && mkdir -p $(DIST_BUILD)/$(WINDOWS_PACKAGE) $(DIST) && \
	  cp $(DIST_BUILD)/windows/tavin.exe $(DIST_BUILD)/$(WINDOWS_PACKAGE) && \
	  for document in README.md LICENSE $(DIST_BUILD)/tavin.txt; do \
	    sed 's/$$/\r/' $$document > $(DIST_BUILD)/$(WINDOWS_PACKAGE)/$$(basename $$document); done && \
	  rm -f $(DIST)/$(WINDOWS_PACKAGE).zip && \
	  (cd $(DIST_BUILD) && zip -qr $(abspath $(DIST))/$(WINDOWS_PACKAGE).zip $(WINDOWS_PACKAGE)); \
	fi

# The packages unpacked and their binaries run: the ARM64 one under qemu-aarch64, the x86-64 one
# under qemu-x86_64 as a processor without POPCNT, SSE4 or BMI2 (bench signature and perft).
test-dist: dist
	bash tests/install/dist_test.sh $(DIST) $(VERSION)

MINGW_CXX = x86_64-w64-mingw32-g++-posix
# clang and lld on mingw-w64's libraries where they are installed: their thread-local variables
# are the system's own, while mingw-w64's GCC calls a function at every access to one (its engine
# searches at about half the speed); else mingw-w64's GCC alone. A build folder keeps the
# compiler it was first configured with.
HAVE_CLANG_LLD = $(and $(shell command -v clang++ 2>/dev/null),$(shell command -v ld.lld 2>/dev/null))
WINDOWS_TOOLCHAIN ?= cmake/$(if $(HAVE_CLANG_LLD),mingw-w64-clang.cmake,mingw-w64.cmake)
WINDOWS_CMAKE = -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/$(WINDOWS_TOOLCHAIN) -DCMAKE_BUILD_TYPE=Release -DTAVIN_BENCH=OFF \
  $(CMAKE_FLAGS)

windows:
	@command -v $(MINGW_CXX) >/dev/null || \
	  { echo "no $(MINGW_CXX) (Debian: g++-mingw-w64-x86-64-posix): cannot build for Windows"; exit 1; }
	$(call configure,$(WINDOWS_BUILD),$(WINDOWS_CMAKE) -DTAVIN_TESTS=OFF)
	$(CMAKE) --build $(WINDOWS_BUILD) -j $(JOBS) --target tavin

# The Linux build gives the test programs that drive tavin.exe and the match's opponent.
test-windows: build
	@if ! command -v $(MINGW_CXX) >/dev/null; then \
	  echo "SKIP: no $(MINGW_CXX) (Debian: g++-mingw-w64-x86-64-posix): the Windows tests are not run"; \
	else \
	  $(CMAKE) -S . -B $(WINDOWS_TEST_BUILD) $(WINDOWS_CMAKE) -DTAVIN_TESTS=ON -DTAVIN_LTO=OFF && \
	  $(CMAKE) --build $(WINDOWS_TEST_BUILD) -j $(JOBS) && \
	  bash tests/windows/run.sh $(BUILD) $(WINDOWS_TEST_BUILD) $(JOBS); \
	fi

# Every build folder the targets here and bench/compare.sh make, and the engine of make EXE=NAME.
clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(TSAN_BUILD) $(PORTABLE_BUILD) $(PROFILE_BUILD) $(PLAIN_BUILD) \
	  $(FUZZ_BUILD) $(DIST_BUILD) $(DIST) build-compare \
  $(WINDOWS_BUILD) $(WINDOWS_TEST_BUILD)
	$(if $(EXE),rm -f $(EXE))

# make install [PREFIX=/usr/local] [DESTDIR=staging]: the profile-guided binary and its manual
# page (see the README for why the installed binary is the profile-guided one).
install: $(PROFILED_ENGINE)
	install -d $(DESTDIR)$(PREFIX)/bin $(DESTDIR)$(PREFIX)/share/man/man6
	install -m 755 $(PROFILED_ENGINE) $(DESTDIR)$(PREFIX)/bin/tavin
	install -m 644 tavin.6 $(DESTDIR)$(PREFIX)/share/man/man6/tavin.6

uninstall:
	rm -f $(DESTDIR)$(PREFIX)/bin/tavin $(DESTDIR)$(PREFIX)/share/man/man6/tavin.6

# The engine by make and the compiler alone, for machines without cmake: the engine's sources
# (every .cpp file outside the tests, the benchmarks and the fuzz targets) with the flags of the
# CMake release build, the same profile-guided build, and tablebases from FATHOM_SOURCE or where
# fathom's header and library are found, in $(PLAIN_BUILD)/release and $(PLAIN_BUILD)/profile.
PLAIN_SOURCES := main.cpp $(sort $(filter-out tests/% bench/% fuzz/% build% platform/windows.cpp,$(wildcard */*.cpp)))
PLAIN_CLANG = $(findstring clang,$(shell $(CXX) --version 2>/dev/null))
PLAIN_OPTIMISE = -O3 -DNDEBUG -pthread $(if $(PLAIN_CLANG),-flto,-flto=auto) $(PLAIN_PHASE_FLAGS)
PLAIN_FLAGS = -std=c++20 -I. -Wall -Wextra -Wshadow -MMD -MP $(PLAIN_OPTIMISE)
ifneq ($(PLAIN_DIR),)
PLAIN_OBJECTS := $(PLAIN_SOURCES:%.cpp=$(PLAIN_DIR)/%.o)
ifneq ($(FATHOM_SOURCE),)
PLAIN_OBJECTS += $(PLAIN_DIR)/search/fathom.o
PLAIN_TABLEBASES := -DTAVIN_TABLEBASES -DTAVIN_FATHOM_FROM_SOURCE -I$(abspath $(FATHOM_SOURCE))/src
$(PLAIN_DIR)/search/fathom.o: search/fathom.c
	@mkdir -p $(@D)
	$(CC) -std=c11 -w -I$(abspath $(FATHOM_SOURCE))/src $(PLAIN_OPTIMISE) -c $< -o $@
else
PLAIN_FATHOM := $(shell printf '\043include <tbprobe.h>\nint main() { return int(TB_LARGEST); }\n' | \
  $(CXX) -x c++ - -lfathom -o /dev/null 2>/dev/null && echo found)
ifeq ($(PLAIN_FATHOM),)
$(info fathom's tbprobe.h and libfathom not found (Debian: libfathom-dev): building without tablebase support)
else
PLAIN_TABLEBASES := -DTAVIN_TABLEBASES
PLAIN_LIBRARIES := -lfathom
endif
endif
ifeq ($(PLAIN_PGO),generate)
PLAIN_PHASE_FLAGS = $(if $(PLAIN_CLANG),-fprofile-generate=$(PLAIN_DIR)/profile,-fprofile-generate)
else ifeq ($(PLAIN_PGO),use)
PLAIN_PHASE_FLAGS = $(if $(PLAIN_CLANG),-fprofile-use=$(PLAIN_DIR)/profile/tavin.profdata \
  -Wno-profile-instr-unprofiled,-fprofile-use -fprofile-correction -Wno-missing-profile)
endif
$(PLAIN_DIR)/search/tablebases.o: PLAIN_DEFINES = $(PLAIN_TABLEBASES)
$(PLAIN_DIR)/%.o: %.cpp
	@mkdir -p $(@D)
	$(CXX) $(PLAIN_FLAGS) $(PLAIN_DEFINES) -c $< -o $@
$(PLAIN_DIR)/tavin: $(PLAIN_OBJECTS)
	$(CXX) $(PLAIN_FLAGS) $^ -o $@ $(PLAIN_LIBRARIES)
-include $(PLAIN_OBJECTS:.o=.d)
endif

plain-engine:
	@echo "cmake not found: the engine alone, built by make"
	$(MAKE) -j$(JOBS) $(PLAIN_BUILD)/release/tavin PLAIN_DIR=$(PLAIN_BUILD)/release

plain-profile-build:
	@echo "cmake not found: the engine alone, built by make"
	rm -rf $(PLAIN_BUILD)/profile
	$(MAKE) -j$(JOBS) $(PLAIN_BUILD)/profile/tavin PLAIN_DIR=$(PLAIN_BUILD)/profile PLAIN_PGO=generate
	bash bench/train.sh $(PLAIN_BUILD)/profile $(LLVM_PROFDATA)
	find $(PLAIN_BUILD)/profile -name '*.o' -delete
	$(MAKE) -j$(JOBS) $(PLAIN_BUILD)/profile/tavin PLAIN_DIR=$(PLAIN_BUILD)/profile PLAIN_PGO=use
	$(PLAIN_BUILD)/profile/tavin bench | grep '^Nodes searched:' | cmp -s - $(PLAIN_BUILD)/profile/training-nodes || \
	  { echo "the profile build searches another tree than its training build"; exit 1; }
