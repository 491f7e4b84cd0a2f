# Two commands do everything on a fresh Debian machine:
#   make run    set up, build, play in this terminal
#   make test   set up, build, run every test
BUILD_DIR ?= build
# This file, for the sub-makes, also when make is given it with -f.
THIS_MAKEFILE := $(lastword $(MAKEFILE_LIST))
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PACKAGES := cmake make g++ pkg-config libncurses-dev libsdl2-dev libgtest-dev tmux

.PHONY: all setup install-packages build run test test-sanitize soak fuzz install clean

all: build

# Installs only the packages that are missing, without questions.
setup:
	@$(MAKE) --no-print-directory -f $(THIS_MAKEFILE) install-packages WANTED="$(PACKAGES)"

install-packages:
	@missing=""; \
	for p in $(WANTED); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  sudo=""; [ "$$(id -u)" -eq 0 ] || sudo="sudo"; \
	  echo "installing:$$missing"; \
	  $$sudo apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $$sudo apt-get install -y -qq --no-install-recommends $$missing </dev/null; \
	fi

$(BUILD_DIR)/CMakeCache.txt: | setup
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: setup $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The program always leaves with exit code 1; only another code is a failure.
# The build says only what it does (nothing when it has nothing to do), and
# Ctrl-C ends the program and make without a message.
QUIET_BUILD_LINES := Built target|Entering directory|Leaving directory|Consolidate compiler generated
run: setup $(BUILD_DIR)/CMakeCache.txt
	@{ cmake --build $(BUILD_DIR) -j $(JOBS) 2>&1; echo "build status $$?"; } | \
	  awk '/^build status / { status = $$3; next } !/$(QUIET_BUILD_LINES)/ { print; fflush() } END { exit status }'
	@if [ ! -x $(BUILD_DIR)/gurdo ]; then \
	  echo "$(BUILD_DIR)/gurdo was not built (are ncursesw and SDL2 installed?); $(BUILD_DIR)/gurdo-sim runs scripts."; \
	  exit 1; \
	fi
	@trap : INT; $(BUILD_DIR)/gurdo; code=$$?; [ $$code -eq 1 ] || [ $$code -eq 130 ] || exit $$code

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The whole test suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
SANITIZE_DIR ?= build-sanitize
test-sanitize: setup
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DGURDO_SANITIZE=ON
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# The full soak: thousands of whole games with random keys on the simulated
# machine (`make test` runs a short one); prints games and passes per second.
SOAK_GAMES_PER_SEED ?= 500
soak: build
	$(BUILD_DIR)/gurdo_soak --games-per-seed=$(SOAK_GAMES_PER_SEED)

# Each libFuzzer target for FUZZ_SECONDS, from the seed corpus under fuzz/corpus
# (new inputs go to a scratch folder, the seeds stay as they are).
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_PACKAGES := clang libclang-rt-14-dev
fuzz: setup
	@$(MAKE) --no-print-directory -f $(THIS_MAKEFILE) install-packages WANTED="$(FUZZ_PACKAGES)"
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGURDO_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	@for target in $(FUZZ_DIR)/*_fuzz; do \
	  name=$$(basename $$target _fuzz); scratch=$$(mktemp -d); \
	  case $$name in settings) max_len=64 ;; *) max_len=4096 ;; esac; \
	  echo "fuzzing $$name for $(FUZZ_SECONDS) s"; \
	  $$target -max_total_time=$(FUZZ_SECONDS) -max_len=$$max_len -print_final_stats=1 \
	    $$scratch $(CURDIR)/fuzz/corpus/$$name > $$scratch.log 2>&1; status=$$?; \
	  grep -E '^(stat::number_of_executed_units|Done )' $$scratch.log; \
	  if [ $$status -ne 0 ]; then tail -40 $$scratch.log; exit 1; fi; \
	  rm -rf $$scratch $$scratch.log; \
	done

# Installs the program and its manual page; PREFIX and DESTDIR as usual.
PREFIX ?= /usr/local
install: build
	install -d $(DESTDIR)$(PREFIX)/bin $(DESTDIR)$(PREFIX)/share/man/man6
	install -m 755 $(BUILD_DIR)/gurdo $(DESTDIR)$(PREFIX)/bin/gurdo
	install -m 644 doc/gurdo.6 $(DESTDIR)$(PREFIX)/share/man/man6/gurdo.6

# The program's costs (menu, four-player game, gurdo-sim) against their
# targets, as one table; takes about four minutes.
.PHONY: bench
bench: build
	cmake --build $(BUILD_DIR) --target gurdo_pty_bench
	bench/run_bench.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR)
