# Two commands do everything on a fresh Debian machine:
#   make run    set up, build, play in this terminal
#   make test   set up, build, run every test
BUILD_DIR ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PACKAGES := cmake make g++ pkg-config libncurses-dev libsdl2-dev libgtest-dev tmux

.PHONY: all setup build run test clean

all: build

# Installs only the packages that are missing, without questions.
setup:
	@missing=""; \
	for p in $(PACKAGES); do dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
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
run: build
	@if [ ! -x $(BUILD_DIR)/gurdo ]; then \
	  echo "The terminal front end is not built yet; try $(BUILD_DIR)/gurdo-sim with a script."; \
	  exit 1; \
	fi
	@$(BUILD_DIR)/gurdo; code=$$?; [ $$code -eq 1 ] || exit $$code

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# The terminal machine's costs in a pseudo-terminal; takes a few minutes.
.PHONY: bench
bench: build
	cmake --build $(BUILD_DIR) --target gurdo_pty_bench
	bench/run_bench.sh $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR)
