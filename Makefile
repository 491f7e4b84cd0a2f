# Two commands do everything on a fresh Debian machine:
#   make run    set up, build, play in this terminal
#   make window set up, build, play in a desktop window
#   make test   set up, build, run every test
#   make web    the program as a static web page in build-web/site/
BUILD_DIR ?= build
# This file, for the sub-makes, also when make is given it with -f.
THIS_MAKEFILE := $(lastword $(MAKEFILE_LIST))
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PACKAGES := cmake make g++ pkg-config libncurses-dev libsdl2-dev libgtest-dev tmux \
  zlib1g-dev console-setup-linux dpkg-dev file xvfb xdotool libx11-dev libwebsockets-dev \
  iproute2 vde2 openssl

.PHONY: all setup install-packages build run window test test-sanitize soak fuzz release install deb clean \
  web web-serve web-test

all: build

# Installs only the packages that are missing, without questions (one that an
# installed package provides counts as there, as npm in another nodejs).
setup:
	@$(MAKE) --no-print-directory -f $(THIS_MAKEFILE) install-packages WANTED="$(PACKAGES)"

install-packages:
	@missing=""; \
	provided=$$(dpkg-query -W -f='$${db:Status-Abbrev}|$${Provides}\n' | sed -n 's/^ii *|//p' | \
	  tr ',' '\n' | sed 's/(.*//; s/ //g'); \
	for p in $(WANTED); do \
	  dpkg -s $$p >/dev/null 2>&1 || echo "$$provided" | grep -qx "$$p" || missing="$$missing $$p"; \
	done; \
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
# Ctrl-C ends the program and make without a message. `make window` is the
# same in a desktop window.
QUIET_BUILD_LINES := Built target|Entering directory|Leaving directory|Consolidate compiler generated
run window: setup $(BUILD_DIR)/CMakeCache.txt
	@{ cmake --build $(BUILD_DIR) -j $(JOBS) 2>&1; echo "build status $$?"; } | \
	  awk '/^build status / { status = $$3; next } !/$(QUIET_BUILD_LINES)/ { print; fflush() } END { exit status }'
	@if [ ! -x $(BUILD_DIR)/gurdo ]; then \
	  echo "$(BUILD_DIR)/gurdo was not built (are ncursesw and SDL2 installed?); $(BUILD_DIR)/gurdo-sim runs scripts."; \
	  exit 1; \
	fi
	@trap : INT; $(BUILD_DIR)/gurdo $(if $(filter window,$@),--window); code=$$?; [ $$code -eq 1 ] || [ $$code -eq 130 ] || exit $$code

test: build web
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory web-test

# The browser page: the program compiled by Debian's emscripten (its link
# step needs Debian's acorn for node) into build-web/site/, static files
# with relative paths only. web-serve serves them on 127.0.0.1.
WEB_DIR ?= build-web
WEB_PACKAGES := emscripten chromium python3 nodejs npm
WEB_ENV := NODE_PATH=/usr/share/nodejs
PORT ?= 8000
# The page's home-screen icons are drawn by the native build, from gurdo-sim.
web: $(BUILD_DIR)/CMakeCache.txt
	@$(MAKE) --no-print-directory install-packages WANTED="$(WEB_PACKAGES)"
	cmake --build $(BUILD_DIR) -j $(JOBS) --target gurdo_web_icons
	@[ -f $(WEB_DIR)/CMakeCache.txt ] || \
	  $(WEB_ENV) emcmake cmake -S . -B $(WEB_DIR) -DCMAKE_BUILD_TYPE=Release \
	    -DGURDO_NATIVE_BUILD_DIR=$(CURDIR)/$(BUILD_DIR)
	$(WEB_ENV) cmake --build $(WEB_DIR) -j $(JOBS)

web-serve: web
	@echo "Gurdo in the browser: http://127.0.0.1:$(PORT)/ (Ctrl-C stops)"
	python3 -m http.server $(PORT) --bind 127.0.0.1 --directory $(WEB_DIR)/site

# The page's tests drive Debian's chromium with puppeteer-core from npm,
# pinned by tests/web/package-lock.json (no browser is downloaded).
WEB_NODE_DIR := $(WEB_DIR)/node
$(WEB_NODE_DIR)/node_modules/.package-lock.json: tests/web/package.json tests/web/package-lock.json
	mkdir -p $(WEB_NODE_DIR)
	cp tests/web/package.json tests/web/package-lock.json $(WEB_NODE_DIR)/
	cd $(WEB_NODE_DIR) && npm ci --no-audit --no-fund --ignore-scripts

web-test: build web $(WEB_NODE_DIR)/node_modules/.package-lock.json
	GURDO_SIM=$(CURDIR)/$(BUILD_DIR)/gurdo-sim GURDO_SITE=$(CURDIR)/$(WEB_DIR)/site \
	  NODE_PATH=$(CURDIR)/$(WEB_NODE_DIR)/node_modules node --test tests/web/

# The whole test suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
SANITIZE_DIR ?= build-sanitize
test-sanitize: setup
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DGURDO_SANITIZE=ON
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	cd $(SANITIZE_DIR) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/support/leak_suppressions.txt:print_suppressions=0 \
	  ctest --output-on-failure -j $(JOBS)

# The full soak: thousands of whole games with random keys on the simulated
# machine (`make test` runs a short one); prints games and passes per second.
SOAK_GAMES_PER_SEED ?= 500
soak: build
	$(BUILD_DIR)/gurdo_soak --games-per-seed=$(SOAK_GAMES_PER_SEED)

# Each libFuzzer target for FUZZ_SECONDS, from the seed corpus under fuzz/corpus
# (new inputs go to a scratch folder, the seeds stay as they are); an input
# that runs for 30 s is a hang, and a finding.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
# The sanitizer and fuzzer runtimes come in a package named after clang's
# major version, so it is picked once clang is there.
FUZZ_PACKAGES := clang
# The fuzz targets alone (the rest of the build is tested elsewhere): one a
# fuzz/*_fuzz.cpp.
FUZZ_TARGETS = $(notdir $(basename $(wildcard fuzz/*_fuzz.cpp)))
fuzz: setup
	@$(MAKE) --no-print-directory -f $(THIS_MAKEFILE) install-packages WANTED="$(FUZZ_PACKAGES)"
	@major=$$(clang --version | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -n 1); \
	if [ -z "$$major" ]; then echo "cannot tell the major version of clang"; exit 1; fi; \
	$(MAKE) --no-print-directory -f $(THIS_MAKEFILE) install-packages WANTED="libclang-rt-$$major-dev"
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGURDO_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target $(FUZZ_TARGETS)
	@for target in $(FUZZ_DIR)/*_fuzz; do \
	  name=$$(basename $$target _fuzz); scratch=$$(mktemp -d); \
	  case $$name in settings) max_len=64 ;; command_line|browser_keys|settings_text) max_len=512 ;; \
	    net_messages|relay_request) max_len=2100 ;; \
	    *) max_len=4096 ;; esac; \
	  echo "fuzzing $$name for $(FUZZ_SECONDS) s"; \
	  $$target -max_total_time=$(FUZZ_SECONDS) -max_len=$$max_len -timeout=30 -print_final_stats=1 \
	    $$scratch $(CURDIR)/fuzz/corpus/$$name > $$scratch.log 2>&1; status=$$?; \
	  grep -E '^(stat::number_of_executed_units|Done )' $$scratch.log; \
	  if [ $$status -ne 0 ]; then tail -40 $$scratch.log; exit 1; fi; \
	  rm -rf $$scratch $$scratch.log; \
	done

# A release build of its own: optimised, no build paths in the binaries.
RELEASE_DIR ?= build-release
release: setup
	cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DGURDO_INSTALL_BINDIR=$(INSTALL_BINDIR) \
	  -DGURDO_WEB_SITE_DIR=$(CURDIR)/$(WEB_DIR)/site
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target gurdo gurdo-sim gurdo-relay gurdo_docs gurdo_icon

# Installs the release build, stripped, with the manual pages and the web
# page; PREFIX and DESTDIR as usual.
PREFIX ?= /usr/local
INSTALL_BINDIR ?= bin
install: release web
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE_DIR) --prefix $(PREFIX) --strip

# The Debian package of the release build, in $(RELEASE_DIR); lintian must
# find no errors in it.
deb: INSTALL_BINDIR = games
deb: release web
	cd $(RELEASE_DIR) && cpack -G DEB
	@if command -v lintian >/dev/null; then \
	  lintian --fail-on error $(RELEASE_DIR)/gurdo_*.deb && echo "lintian: no errors"; \
	fi

# The program's costs (menu, four-player game, gurdo-sim, the web page)
# against their targets, as one table; takes about five minutes. gurdo-sim's
# speed is measured on the release build, as installed.
.PHONY: bench
bench: build release web $(WEB_NODE_DIR)/node_modules/.package-lock.json
	cmake --build $(BUILD_DIR) --target gurdo_pty_bench
	cmake --build $(BUILD_DIR) --target gurdo_window_bench
	$(CXX) -std=c++20 -O2 -Wall -o $(BUILD_DIR)/gurdo_online_bench bench/online_bench.cpp -lutil
	$(CXX) -std=c++20 -O2 -Wall -o $(BUILD_DIR)/gurdo_relay_load bench/relay_load.cpp \
	  $$(pkg-config --cflags --libs libwebsockets)
	$(CXX) -std=c++20 -O2 -Wall -o $(BUILD_DIR)/gurdo_relay_attack bench/relay_attack.cpp
	GURDO_SITE=$(CURDIR)/$(WEB_DIR)/site NODE_PATH=$(CURDIR)/$(WEB_NODE_DIR)/node_modules \
	  bench/run_bench.sh $(BUILD_DIR) $(RELEASE_DIR)

# The CI script on a fresh Debian minbase image with build-essential and git
# only (debootstrap, as root; a quarter of an hour or more): whatever the
# package lists lack fails there. An image left in FRESH_DIR (some 4 GB) is
# used again; remove it first for a fresh one.
FRESH_DIR ?= /var/tmp/gurdo-fresh
.PHONY: fresh-check
fresh-check:
	sh tests/package/fresh_check.sh $(FRESH_DIR)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR) $(WEB_DIR) $(RELEASE_DIR)
