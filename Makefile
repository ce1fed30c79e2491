# make run: build a release binary and start the engine at the console.
# make test: build everything and run every test.
# make test-sanitize: every test again in a debug build with address and undefined-behaviour checks.
# make fuzz: build the fuzz targets with clang and run each for FUZZ_SECONDS.
# make soak: SOAK_GAMES self-play games through the real binary, judged by Stockfish.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local
DESTDIR ?=

SANITIZE_BUILD ?= build-sanitize
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 20
SOAK_GAMES ?= 300

.PHONY: all build run test bench clean install uninstall test-sanitize fuzz soak

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target tavin
	./$(BUILD)/tavin

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize:
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DTAVIN_SANITIZE=ON -DTAVIN_BENCH=OFF
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && UBSAN_OPTIONS=print_stacktrace=1 TAVIN_SOAK_GAMES=4 \
	  ctest --output-on-failure -j $(JOBS)

# Each target starts from the kept inputs in fuzz/corpus and writes what it finds (and any crash
# input) under $(FUZZ_BUILD)/work, never into the source tree.
fuzz:
	CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVIN_FUZZ=ON \
	  -DTAVIN_TESTS=OFF -DTAVIN_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_position fuzz_move_text fuzz_session
	for target in position move_text session; do \
	  mkdir -p $(FUZZ_BUILD)/work/$$target && \
	  (cd $(FUZZ_BUILD)/work && ../fuzz/fuzz_$$target -max_total_time=$(FUZZ_SECONDS) -timeout=30 \
	    -max_len=4096 -print_final_stats=1 $$target $(CURDIR)/fuzz/corpus/$$target) || exit 1; \
	done

soak: build
	./$(BUILD)/tests/soak_client --engine ./$(BUILD)/tavin --oracle /usr/games/stockfish \
	  --games $(SOAK_GAMES) --jobs $(JOBS)

bench: build
	for b in $(BUILD)/bench/bench_*; do $$b; done

clean:
	rm -rf $(BUILD)

# make install [PREFIX=/usr/local] [DESTDIR=staging]: the binary and its manual page.
install: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target tavin
	install -d $(DESTDIR)$(PREFIX)/bin $(DESTDIR)$(PREFIX)/share/man/man6
	install -m 755 $(BUILD)/tavin $(DESTDIR)$(PREFIX)/bin/tavin
	install -m 644 tavin.6 $(DESTDIR)$(PREFIX)/share/man/man6/tavin.6

uninstall:
	rm -f $(DESTDIR)$(PREFIX)/bin/tavin $(DESTDIR)$(PREFIX)/share/man/man6/tavin.6
