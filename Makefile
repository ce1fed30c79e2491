# make run: build a release binary and start the engine at the console.
# make test: build everything and run every test.
# make test-sanitize: the unit and transcript tests and the kept fuzz inputs again in a debug build
#   with address and undefined-behaviour checks; the end-to-end runs (ctest label e2e: installation,
#   soak games, front ends) are left to make test.
# make test-tsan: the search and session tests and the kept fuzz inputs (several search threads
#   among them) under the thread sanitizer; any report fails the run.
# make test-portable: the unit and transcript tests and the kept fuzz inputs again in a build that
#   keeps to the written bit operations; the end-to-end runs are left to make test.
# make fuzz: build the fuzz targets with clang and run each for FUZZ_SECONDS.
# make soak: SOAK_GAMES self-play games through the real binary, judged by Stockfish.
# make EXE=NAME: the profile-guided engine (where the compiler can) as NAME beside this Makefile.
# make windows: tavin.exe for 64-bit Windows in $(WINDOWS_BUILD), cross-compiled with mingw-w64
#   (with tablebases when FATHOM_SOURCE=DIR names a fathom source folder).
# make test-windows: the Windows build's tests under Wine, the engine sessions against tavin.exe
#   and a fastchess match of tavin.exe against the Linux build (tests/windows/run.sh), from a
#   build in $(WINDOWS_TEST_BUILD) without link-time optimisation, which links the test programs
#   in a fraction of the time.
# make clean: every build folder made here, and NAME.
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

SANITIZE_BUILD ?= build-sanitize
TSAN_BUILD ?= build-tsan
PORTABLE_BUILD ?= build-portable
PROFILE_BUILD ?= $(CURDIR)/build-profile
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 20
WINDOWS_BUILD ?= build-windows
WINDOWS_TEST_BUILD ?= build-windows-test
SOAK_GAMES ?= 300

.PHONY: windows test-windows
.PHONY: all exe build profile-build run test bench clean install uninstall test-sanitize test-tsan test-portable fuzz soak

# make EXE=NAME: the engine as NAME beside this Makefile, as distributed testing frameworks build
# engines: the profile-guided build where the compiler can make one, else the plain release build.
EXE ?=
ifeq ($(EXE),)
all: build
else
all: exe
endif

exe:
	@test -n "$(EXE)" || { echo "make exe needs EXE=NAME"; exit 1; }
	if $(MAKE) profile-build; then cp $(PROFILE_BUILD)/tavin $(EXE); \
	else echo "no profile-guided build here: the plain release build instead"; \
	  $(MAKE) build && cp $(BUILD)/tavin $(EXE); fi

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# make profile-build: a release build guided by the counts of a training run (bench/train.sh),
# in $(PROFILE_BUILD); it must find the same bench node count as the instrumented build did.
profile-build:
	cmake -S . -B $(PROFILE_BUILD) -DCMAKE_BUILD_TYPE=Release -DTAVIN_TESTS=OFF -DTAVIN_LTO=ON \
	  -DTAVIN_PGO=generate $(CMAKE_FLAGS)
	find $(PROFILE_BUILD) -name '*.gcda' -delete
	cmake --build $(PROFILE_BUILD) -j $(JOBS) --target tavin
	bench/train.sh $(PROFILE_BUILD)
	cmake -S . -B $(PROFILE_BUILD) -DTAVIN_PGO=use
	cmake --build $(PROFILE_BUILD) -j $(JOBS)
	$(PROFILE_BUILD)/tavin bench | grep '^Nodes searched:' | cmp -s - $(PROFILE_BUILD)/training-nodes || \
	  { echo "the profile build searches another tree than its training build"; exit 1; }

run: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target tavin
	./$(BUILD)/tavin

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize:
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTAVIN_SANITIZE=ON -DTAVIN_BENCH=OFF
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) -LE e2e

# Only these test programs are built; ctest leaves out the stand-ins of the others
# and the front-end, installation and soak runs, which make test covers.
test-tsan:
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVIN_TSAN=ON -DTAVIN_BENCH=OFF
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target tavin search_tests shell_tests fuzz_corpus_tests
	cd $(TSAN_BUILD) && TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1" \
	  ctest --output-on-failure -j $(JOBS) -LE e2e -E '_NOT_BUILT$$'
# The processor's bit instructions off: the folded-multiply bit scan, the parallel bit count and
# the multiply-and-shift slider index, whatever the processor has.
test-portable:
	cmake -S . -B $(PORTABLE_BUILD) -DCMAKE_BUILD_TYPE=Release -DTAVIN_PORTABLE=ON -DTAVIN_BENCH=OFF
	cmake --build $(PORTABLE_BUILD) -j $(JOBS)
	cd $(PORTABLE_BUILD) && ctest --output-on-failure -j $(JOBS) -LE e2e

# Each target starts from the kept inputs in fuzz/corpus and writes what it finds (and any crash
# input) under $(FUZZ_BUILD)/work, never into the source tree.
fuzz:
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVIN_FUZZ=ON \
	  -DTAVIN_TESTS=OFF -DTAVIN_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_position fuzz_move_text fuzz_pgn fuzz_session
	for target in position move_text pgn session; do \
	  mkdir -p $(FUZZ_BUILD)/work/$$target && \
	  (cd $(FUZZ_BUILD)/work && ../fuzz/fuzz_$$target -max_total_time=$(FUZZ_SECONDS) -timeout=30 \
	    -max_len=4096 -print_final_stats=1 $$target $(CURDIR)/fuzz/corpus/$$target) || exit 1; \
	done

soak: build
	./$(BUILD)/tests/soak_client --engine ./$(BUILD)/tavin --oracle /usr/games/stockfish \
	  --games $(SOAK_GAMES) --jobs $(JOBS)

bench: build
	for b in $(BUILD)/bench/bench_*; do $$b; done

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
	cmake -S . -B $(WINDOWS_BUILD) $(WINDOWS_CMAKE) -DTAVIN_TESTS=OFF
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target tavin

# The Linux build gives the test programs that drive tavin.exe and the match's opponent.
test-windows: build
	@if ! command -v $(MINGW_CXX) >/dev/null; then \
	  echo "SKIP: no $(MINGW_CXX) (Debian: g++-mingw-w64-x86-64-posix): the Windows tests are not run"; \
	else \
	  cmake -S . -B $(WINDOWS_TEST_BUILD) $(WINDOWS_CMAKE) -DTAVIN_TESTS=ON -DTAVIN_LTO=OFF && \
	  cmake --build $(WINDOWS_TEST_BUILD) -j $(JOBS) && \
	  bash tests/windows/run.sh $(BUILD) $(WINDOWS_TEST_BUILD) $(JOBS); \
	fi

# Every build folder the targets here and bench/compare.sh make, and the engine of make EXE=NAME.
clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(TSAN_BUILD) $(PORTABLE_BUILD) $(PROFILE_BUILD) $(FUZZ_BUILD) build-compare \
	  $(WINDOWS_BUILD) $(WINDOWS_TEST_BUILD)
	$(if $(EXE),rm -f $(EXE))

# make install [PREFIX=/usr/local] [DESTDIR=staging]: the profile-guided binary and its manual
# page (see the README for why the installed binary is the profile-guided one).
install: profile-build
	install -d $(DESTDIR)$(PREFIX)/bin $(DESTDIR)$(PREFIX)/share/man/man6
	install -m 755 $(PROFILE_BUILD)/tavin $(DESTDIR)$(PREFIX)/bin/tavin
	install -m 644 tavin.6 $(DESTDIR)$(PREFIX)/share/man/man6/tavin.6

uninstall:
	rm -f $(DESTDIR)$(PREFIX)/bin/tavin $(DESTDIR)$(PREFIX)/share/man/man6/tavin.6
