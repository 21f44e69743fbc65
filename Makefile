# The two commands a sysop or developer needs: `make demo` and `make test`.
JOBS ?= $(shell nproc)
BUILD ?= build/release
TEST_BUILD ?= build/test
BENCH_BUILD ?= build/bench
FUZZ_BUILD ?= build/fuzz
FUZZ_SECONDS ?= 180
FUZZ_JOBS ?= 8
FUZZ_TARGETS ?=

PREFIX ?= /usr/local
# The project's own builds make every warning an error; a plain cmake or the Debian build does not.
WERROR := -DREELTROVE_WERROR=ON

.PHONY: all deps build test demo bench fuzz install package package-test clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DREELTROVE_TESTS=OFF $(WERROR) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# The tests run on the sanitizer build; the optimised build the demo uses must compile too, since
# the optimiser raises warnings of its own.
test: deps build
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DREELTROVE_SANITIZE=ON $(WERROR) >/dev/null
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build
	@scripts/demo.sh $(BUILD)

bench: deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DREELTROVE_TESTS=OFF -DREELTROVE_BENCH=ON $(WERROR) >/dev/null
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	@scripts/bench.sh $(BENCH_BUILD)

# Every fuzz target (fuzz/targets) for FUZZ_SECONDS each, FUZZ_JOBS at a time, built with clang
# in a tree of its own; FUZZ_TARGETS="door_sys tape_archive" runs only those.
fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DREELTROVE_FUZZ=ON -DREELTROVE_TESTS=OFF $(WERROR) >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets
	scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_JOBS) $(FUZZ_TARGETS)

# Configured with the prefix, so that the installed units name the programs and the answer
# configuration where they are installed.
install: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DREELTROVE_TESTS=OFF -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cmake --install $(BUILD)

# The Debian package, built with debhelper from a clean copy of the tree into build/package and
# checked with lintian; `make test` runs its test too.
package: deps
	scripts/build-package.sh build/package $(JOBS)

package-test: deps
	bash tests/e2e/package.sh $(BUILD)

clean:
	rm -rf build
