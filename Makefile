# The two commands of the README: `make run` and `make test`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
# Seconds each fuzz target runs in `make fuzz`.
FUZZ_SECONDS ?= 60
# Seconds of random keys and clicks in `make random-input`.
RANDOM_SECONDS ?= 180
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
MAKEFLAGS  += --no-print-directory
CMAKE_ARGS ?=
# What `make run` and `make package` need: the two programs, their data, help
# and manual pages; the tests and benchmarks wait for `make test`.
PROGRAMS   = qxr qx-r4410 qx_data qx_help qx_manuals
# A compiler cache, when there is one, makes every build after the first quick;
# it takes the precompiled headers only when told that their macros and times
# may be ignored.
CCACHE     = "-DCMAKE_CXX_COMPILER_LAUNCHER=env;CCACHE_SLOPPINESS=pch_defines,time_macros;ccache"
LAUNCHER   := $(if $(shell command -v ccache 2>/dev/null),$(CCACHE))

.PHONY: all deps configure programs tools build build-asan run package test test-build test-asan check format bench fuzz random-input clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQX_WERROR=ON -DQX_BENCH=ON $(LAUNCHER) $(CMAKE_ARGS) >/dev/null

programs: configure
	@cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAMS)

tools: configure
	@cmake --build $(BUILD) -j $(JOBS) --target qx_tools

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The generators write the same files sanitized or not: this tree runs the
# normal tree's rather than building them again.
build-asan: tools
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DQX_WERROR=ON -DQX_SANITIZE=ON \
	    -DQX_TOOLS_FROM=$(abspath $(BUILD))/bin $(LAUNCHER) $(CMAKE_ARGS) >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)

# The main job on a built-in default: a new radio image from the factory data,
# then the shipped sample read from the virtual radio over a pseudo-terminal.
run: programs
	@scripts/run-demo $(BUILD)

# A Debian package of what `cmake --install` installs, in $(BUILD)/package;
# its dependencies are those of the libraries the programs link.
package: programs
	@cd $(BUILD) && cpack
	@ls $(BUILD)/package/*.deb

test: test-build test-asan

# The inner loop: the normal tree, without the tests labelled slow (those on
# pseudo-terminals in real time, the whole programs and the package).
# The archive's tests start a PostgreSQL server of their own; here they fail
# rather than skip when they cannot, so that no run passes without it.
check: build
	@QX_REQUIRE_POSTGRES=1 ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE slow

test-build: build
	@QX_REQUIRE_POSTGRES=1 ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan: build-asan
	@QX_REQUIRE_POSTGRES=1 ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	    ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The libFuzzer targets in a separate clang build, each run for FUZZ_SECONDS
# over a copy of its seed corpus; findings land in $(FUZZ_BUILD)/findings.
fuzz:
	@scripts/install-deps fuzz
	@cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DQX_FUZZ=ON -DQX_TESTS=OFF -DQX_WERROR=ON $(CMAKE_ARGS) >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target qx_fuzz
	@scripts/run-fuzz $(FUZZ_BUILD) $(FUZZ_SECONDS)

# Random keys and clicks into the desktop program of the sanitizer build on a
# virtual display; kept out of `make test` as it runs for minutes.
random-input: build-asan
	@scripts/random-input $(ASAN_BUILD) $(RANDOM_SECONDS)

format:
	@find src tests tools bench fuzz -name '*.cpp' -o -name '*.h' | xargs -r clang-format -i

bench: build
	@cmake --build $(BUILD) -j $(JOBS) --target qx_bench
	@for b in $(BUILD)/bin/bench_*; do [ -x "$$b" ] && "$$b"; done; true

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
