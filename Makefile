# The two commands a newcomer needs: `make demo` and `make test`. Everything goes through CMake.
BUILD      ?= build
GENERATOR  := $(if $(shell command -v ninja 2>/dev/null),Ninja,Unix Makefiles)
CMAKE_ARGS ?=
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all configure test test-peers demo bench test-sanitize fuzz format clean install

all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure:
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -G "$(GENERATOR)" $(CMAKE_ARGS)

# Installs the test peers (sox, libsndfile) when it can; tests that need a missing one skip.
test-peers:
	@sh tests/install_peers.sh

test: test-peers all
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

demo: all
	@sh tools/demo.sh $(BUILD)

# Whole runs against the literal pass loop and the I/O floor, then the micro-benchmarks.
bench:
	@test -f build-bench/CMakeCache.txt || cmake -S . -B build-bench -G "$(GENERATOR)" \
	  -DLOOPMIX_BENCH=ON -DLOOPMIX_TESTS=OFF $(CMAKE_ARGS)
	cmake --build build-bench -j $(JOBS)
	build-bench/whole_runs build-bench $(BENCH_RUNS)
	@for b in build-bench/bench/*_bench; do echo "== $$b"; $$b --benchmark_min_time=0.2; done

clean:
	rm -rf $(BUILD) build-sanitize build-bench build-fuzz
