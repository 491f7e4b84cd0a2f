# Two commands do everything on a fresh Debian machine:
#   make run    set up, build, play in this terminal
#   make window set up, build, play in a desktop window
#   make test   set up, build, run every test (the page's too, in a browser)
#   make test-native  the same without the page and its browser
#   make web    the program as a static web page in build-web/site/
BUILD_DIR ?= build
# This file, for the sub-makes, also when make is given it with -f; its
# folder is the source folder.
THIS_MAKEFILE := $(lastword $(MAKEFILE_LIST))
SOURCE_DIR := $(patsubst %/,%,$(dir $(abspath $(THIS_MAKEFILE))))
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# make's "Entering directory" lines, from the builds below, say nothing a user needs.
MAKEFLAGS += --no-print-directory
# What the programs need to build and run.
PACKAGES := cmake make g++ pkg-config libncurses-dev libsdl2-dev libx11-dev zlib1g-dev \
  libwebsockets-dev libqrencode-dev
# What `make deb` adds: the package's tools and its checker.
DEB_PACKAGES := dpkg-dev file lintian
# What the tests add: GoogleTest, the console font, terminals, windows on a
# virtual display under a window manager, the Debian package and its
# checker, network namespaces with delay and loss, a certificate for wss,
# the proxy in front of several relays, a reader of the room's QR code.
TEST_PACKAGES := libgtest-dev console-setup-linux tmux xvfb xdotool x11-utils openbox \
  $(DEB_PACKAGES) iproute2 vde2 openssl nginx zbar-tools
# The programs alone, as `make run` and `make window` build them.
PROGRAMS := gurdo gurdo-sim gurdo-relay
# Setup, configuring and packaging keep their whole output here.
LOG_DIR ?= $(BUILD_DIR)/logs
QUIET := sh $(SOURCE_DIR)/tools/quiet.sh

.PHONY: all setup setup-tests install-packages build build-programs run window test test-native \
  test-sanitize soak fuzz release install deb clean web web-serve web-test

all: build

# Installs only the packages that are missing, without questions (one that an
# installed package provides counts as there, as npm in another nodejs); says
# in one line what, and keeps apt-get's output in a log.
setup:
	@$(MAKE) -f $(THIS_MAKEFILE) install-packages WANTED="$(PACKAGES)"

setup-tests:
	@$(MAKE) -f $(THIS_MAKEFILE) install-packages WANTED="$(PACKAGES) $(TEST_PACKAGES)"

install-packages:
	@missing=""; \
	provided=$$(dpkg-query -W -f='$${db:Status-Abbrev}|$${Provides}\n' | sed -n 's/^ii *|//p' | \
	  tr ',' '\n' | sed 's/(.*//; s/ //g'); \
	for p in $(WANTED); do \
	  dpkg -s $$p >/dev/null 2>&1 || echo "$$provided" | grep -qx "$$p" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  sudo=""; [ "$$(id -u)" -eq 0 ] || sudo="sudo"; \
	  $(QUIET) log $(LOG_DIR)/setup.log "installing$$missing and what they need" \
	    sh -c "$$sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
	      $$sudo apt-get install -y -q --no-install-recommends $$missing"; \
	fi

# The build folder: configured for the programs alone when it is made by
# `make run`, with the tests when by `make build` or `make test` (which turn
# them on in a folder made without); cmake's output goes to a log.
CONFIGURE = @cache=$(BUILD_DIR)/CMakeCache.txt; \
	if [ ! -f $$cache ] || { [ $(1) = ON ] && ! grep -qx 'GURDO_TESTS:BOOL=ON' $$cache; }; then \
	  $(QUIET) log $(LOG_DIR)/configure.log "configuring $(BUILD_DIR)" \
	    cmake -S $(SOURCE_DIR) -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGURDO_TESTS=$(1); \
	fi

build: setup-tests
	$(call CONFIGURE,ON)
	@$(QUIET) build cmake --build $(BUILD_DIR) -j $(JOBS)

build-programs: setup
	$(call CONFIGURE,OFF)
	@$(QUIET) build cmake --build $(BUILD_DIR) -j $(JOBS) --target $(PROGRAMS)

# The program always leaves with exit code 1; only another code is a failure.
# The build says only what it does (nothing when it has nothing to do), and
# Ctrl-C ends the program and make without a message. `make window` is the
# same in a desktop window.
run window: build-programs
	@if [ ! -x $(BUILD_DIR)/gurdo ]; then \
	  echo "$(BUILD_DIR)/gurdo was not built (are ncursesw and SDL2 installed?); $(BUILD_DIR)/gurdo-sim runs scripts."; \
	  exit 1; \
	fi
	@trap : INT; $(BUILD_DIR)/gurdo $(if $(filter window,$@),--window); code=$$?; [ $$code -eq 1 ] || [ $$code -eq 130 ] || exit $$code

# `make test` needs the network for npm (the page's tests) and installs a
# browser toolchain of several GB; `make test-native` runs the rest alone.
test: test-native web
	@$(MAKE) -f $(THIS_MAKEFILE) web-test

test-native: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The browser page: the program compiled by Debian's emscripten (its link
# step needs Debian's acorn for node) into build-web/site/, static files
# with relative paths only. web-serve serves them on 127.0.0.1.
WEB_DIR ?= build-web
WEB_PACKAGES := emscripten chromium python3 nodejs npm
WEB_ENV := NODE_PATH=/usr/share/nodejs
PORT ?= 8000
# The page's home-screen icons are drawn by the native build, from gurdo-sim.
web: setup
	@$(MAKE) -f $(THIS_MAKEFILE) install-packages WANTED="$(WEB_PACKAGES)"
	$(call CONFIGURE,OFF)
	@$(QUIET) build cmake --build $(BUILD_DIR) -j $(JOBS) --target gurdo_web_icons
	@[ -f $(WEB_DIR)/CMakeCache.txt ] || \
	  $(QUIET) log $(LOG_DIR)/configure-web.log "configuring $(WEB_DIR)" \
	    env $(WEB_ENV) emcmake cmake -S $(SOURCE_DIR) -B $(WEB_DIR) -DCMAKE_BUILD_TYPE=Release \
	      -DGURDO_NATIVE_BUILD_DIR=$(abspath $(BUILD_DIR))
	@$(QUIET) build env $(WEB_ENV) cmake --build $(WEB_DIR) -j $(JOBS)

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
test-sanitize: setup-tests
	@$(QUIET) log $(LOG_DIR)/configure-sanitize.log "configuring $(SANITIZE_DIR)" \
	  cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DGURDO_SANITIZE=ON -DGURDO_TESTS=ON
	@$(QUIET) build cmake --build $(SANITIZE_DIR) -j $(JOBS)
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
	@$(MAKE) -f $(THIS_MAKEFILE) install-packages WANTED="$(FUZZ_PACKAGES)"
	@major=$$(clang --version | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -n 1); \
	if [ -z "$$major" ]; then echo "cannot tell the major version of clang"; exit 1; fi; \
	$(MAKE) -f $(THIS_MAKEFILE) install-packages WANTED="libclang-rt-$$major-dev"
	@$(QUIET) log $(LOG_DIR)/configure-fuzz.log "configuring $(FUZZ_DIR)" \
	  cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGURDO_FUZZ=ON -DGURDO_TESTS=OFF \
	    -DCMAKE_CXX_COMPILER=clang++
	@$(QUIET) build cmake --build $(FUZZ_DIR) -j $(JOBS) --target $(FUZZ_TARGETS)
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
	@$(QUIET) log $(LOG_DIR)/configure-release.log "configuring $(RELEASE_DIR)" \
	  cmake -S . -B $(RELEASE_DIR) -DCMAKE_BUILD_TYPE=Release -DGURDO_TESTS=OFF \
	    -DGURDO_INSTALL_BINDIR=$(INSTALL_BINDIR) -DGURDO_WEB_SITE_DIR=$(CURDIR)/$(WEB_DIR)/site
	@$(QUIET) build cmake --build $(RELEASE_DIR) -j $(JOBS) --target $(PROGRAMS) gurdo_docs gurdo_icon

# Installs the release build, stripped, with the manual pages and the web
# page; PREFIX and DESTDIR as usual.
PREFIX ?= /usr/local
INSTALL_BINDIR ?= bin
install: release web
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE_DIR) --prefix $(PREFIX) --strip

# The Debian package of the release build, in $(RELEASE_DIR); lintian must
# find no errors in it (and where it is not installed, that is said).
deb: INSTALL_BINDIR = games
deb: release web
	@$(MAKE) -f $(THIS_MAKEFILE) install-packages WANTED="$(DEB_PACKAGES)"
	@cd $(RELEASE_DIR) && $(QUIET) log $(abspath $(LOG_DIR))/cpack.log "packaging" cpack -G DEB
	@ls $(RELEASE_DIR)/gurdo_*.deb
	@if command -v lintian >/dev/null; then \
	  lintian --fail-on error $(RELEASE_DIR)/gurdo_*.deb && echo "lintian: no errors"; \
	else \
	  echo "lintian is not installed: the package was not checked"; \
	fi

# The program's costs (menu, four-player game, gurdo-sim, the web page)
# against their targets, as one table; takes about five minutes. gurdo-sim's
# speed is measured on the release build, as installed.
.PHONY: bench
# The relay benchmark's reference relay runs on Node's ws, from npm.
BENCH_NODE_DIR := $(BUILD_DIR)/bench-node
$(BENCH_NODE_DIR)/node_modules/.package-lock.json: bench/package.json bench/package-lock.json
	mkdir -p $(BENCH_NODE_DIR)
	cp bench/package.json bench/package-lock.json $(BENCH_NODE_DIR)/
	cd $(BENCH_NODE_DIR) && npm ci --no-audit --no-fund --ignore-scripts

bench: build release web $(WEB_NODE_DIR)/node_modules/.package-lock.json $(BENCH_NODE_DIR)/node_modules/.package-lock.json
	cmake --build $(BUILD_DIR) --target gurdo_pty_bench
	cmake --build $(BUILD_DIR) --target gurdo_window_bench
	$(CXX) -std=c++20 -O2 -Wall -o $(BUILD_DIR)/gurdo_online_bench bench/online_bench.cpp -lutil
	$(CXX) -std=c++20 -O2 -Wall -o $(BUILD_DIR)/gurdo_ahead_bench bench/ahead_bench.cpp
	$(CXX) -std=c++20 -O2 -Wall -o $(BUILD_DIR)/gurdo_relay_load bench/relay_load.cpp \
	  $$(pkg-config --cflags --libs libwebsockets)
	$(CXX) -std=c++20 -O2 -Wall -o $(BUILD_DIR)/gurdo_relay_attack bench/relay_attack.cpp
	GURDO_SITE=$(CURDIR)/$(WEB_DIR)/site \
	  NODE_PATH=$(CURDIR)/$(WEB_NODE_DIR)/node_modules:$(CURDIR)/$(BENCH_NODE_DIR)/node_modules \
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
