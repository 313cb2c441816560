# The two commands a newcomer needs: `make demo` and `make test`. Everything goes through CMake.
#
# A user's build (`make`, `make demo`, `make install`) needs only a C++20 compiler and CMake: it
# leaves the tests out unless they were configured already, and warnings are only warnings.
# `make test` configures the tests into the same build, with the same flags, so that after
# `make demo` it builds only what the tests add; WERROR=ON (which .ci/run sets) makes every warning
# an error there too. The other developer targets, each in a build folder of its own, always do.
BUILD      ?= build
GENERATOR  := $(if $(shell command -v ninja 2>/dev/null),Ninja,Unix Makefiles)
CMAKE_ARGS ?=
CORES      := $(shell nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)
JOBS       ?= $(CORES)
WERROR     ?= OFF
DEVELOPER  := -DLOOPMIX_WERROR=ON

.PHONY: all configure configure-tests test test-arm64 test-peers demo bench test-sanitize \
  test-portable fuzz format format-check clean install windows test-windows end-to-end-tests web \
  web-program test-wasm release test-release

all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure:
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) -G "$(GENERATOR)" \
	  -DLOOPMIX_TESTS=OFF $(CMAKE_ARGS)

# Installs GoogleTest and the test peers (sox, libsndfile) when it can; tests that need a missing
# peer skip. Without GoogleTest it names the package to install and the target stops with success.
test-peers:
	@sh tests/install_peers.sh; status=$$?; [ $$status -eq 0 ] || exit $$(( status == 3 ? 0 : status ))

# Whether GoogleTest is there, for the targets that build tests to stop early when it is not.
HAVE_GTEST = test -f /usr/include/gtest/gtest.h

# Configures again every time, after the peers are installed, so that a peer that has just come
# is found (a user's build may have looked before it was there).
configure-tests: test-peers
	@$(HAVE_GTEST) || exit 0; \
	cmake -S . -B $(BUILD) -G "$(GENERATOR)" -DLOOPMIX_TESTS=ON -DLOOPMIX_WERROR=$(WERROR) $(CMAKE_ARGS)

test: configure-tests
	@$(HAVE_GTEST) || exit 0; \
	cmake --build $(BUILD) -j $(JOBS) && \
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The end-to-end tests of $(BUILD), through which the other builds' programs go (LOOPMIX_PROGRAM):
# configures $(BUILD) only when it has no tests yet, and builds nothing after `make test`.
end-to-end-tests:
	@grep -qs '^LOOPMIX_TESTS:BOOL=ON$$' $(BUILD)/CMakeCache.txt || \
	  $(MAKE) --no-print-directory configure-tests
	cmake --build $(BUILD) -j $(JOBS) --target end_to_end_tests

# 64-bit ARM Linux, cross-built and run under qemu-user: the unit tests, then this machine's
# end-to-end tests with the ARM program (their loops must be these very bytes). Installs the
# cross tools when it can; without them it says what is missing and stops with success.
ARM64_SYSROOT := /usr/aarch64-linux-gnu
test-arm64:
	@sh tools/cross_tools.sh arm64; status=$$?; [ $$status -eq 0 ] || exit $$(( status == 3 ? 0 : status )); \
	cmake -S . -B build-arm64 -G "$(GENERATOR)" -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
	  -DLOOPMIX_TESTS=ON -DLOOPMIX_GTEST_SOURCE=/usr/src/googletest $(DEVELOPER) $(CMAKE_ARGS) && \
	cmake --build build-arm64 -j $(JOBS) && \
	ctest --test-dir build-arm64 --output-on-failure -j $(JOBS) && \
	$(MAKE) --no-print-directory end-to-end-tests && \
	LOOPMIX_PROGRAM=$(CURDIR)/build-arm64/loopmix LOOPMIX_LAUNCHER="qemu-aarch64 -L $(ARM64_SYSROOT)" \
	  ctest --test-dir $(BUILD) -L end_to_end --output-on-failure -j $(JOBS)

# 64-bit Windows, cross-built with mingw-w64: build-windows/loopmix.exe, one static program that
# needs no DLL beyond the system's (the one a release ships).
WINDOWS_TOOLCHAIN := -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
windows:
	cmake -S . -B build-windows -G "$(GENERATOR)" $(WINDOWS_TOOLCHAIN) $(DEVELOPER) $(CMAKE_ARGS)
	cmake --build build-windows -j $(JOBS) --target loopmix

# The Windows build under wine: the unit tests of the folders that the port touches (the mix and
# the formats are the same code on every system, and their loops are checked byte for byte by the
# end-to-end runs), then this machine's end-to-end tests with the Windows program. One wine server
# serves the whole run, with its prefix in build-windows/wine, made once; names pass between wine
# and Linux as UTF-8. Installs the tools when it can; without them it says what is missing and
# stops with success.
WINE_SETTINGS := WINEPREFIX=$(CURDIR)/build-windows/wine WINEDEBUG=-all \
  WINEDLLOVERRIDES=mscoree,mshtml= LC_ALL=C.UTF-8
test-windows:
	@sh tools/cross_tools.sh windows; status=$$?; [ $$status -eq 0 ] || exit $$(( status == 3 ? 0 : status )); \
	cmake -S . -B build-windows -G "$(GENERATOR)" $(WINDOWS_TOOLCHAIN) -DLOOPMIX_TESTS=ON \
	  -DLOOPMIX_GTEST_SOURCE=/usr/src/googletest "-DLOOPMIX_UNTESTED_FOLDERS=mix;convolve;formats" \
	  $(DEVELOPER) $(CMAKE_ARGS) && \
	export $(WINE_SETTINGS) && sh tools/wine_session.sh start && \
	trap 'sh tools/wine_session.sh stop' EXIT && \
	cmake --build build-windows -j $(JOBS) && \
	x86_64-w64-mingw32-objdump -p build-windows/loopmix.exe | grep 'DLL Name' && \
	ctest --test-dir build-windows --output-on-failure -j $(JOBS) && \
	$(MAKE) --no-print-directory end-to-end-tests && \
	LOOPMIX_PROGRAM=$(CURDIR)/build-windows/loopmix.exe LOOPMIX_LAUNCHER=wine \
	  ctest --test-dir $(BUILD) -L end_to_end --output-on-failure -j $(JOBS)

# The browser build: build-web/loopmix.wasm, the program for WebAssembly with WASI (clang and
# Debian's WASI libraries, cmake/wasm32-wasi.cmake), then the page around it in build-web/page.
# Installs the tools when it can; without them it says what is missing and stops with success.
# node runs the program from the command line: node tools/wasi_run.mjs build-web/loopmix.wasm ...
WASI_TOOLCHAIN := -DCMAKE_TOOLCHAIN_FILE=cmake/wasm32-wasi.cmake
WASI_LAUNCHER  := node $(CURDIR)/tools/wasi_run.mjs
# The page is assembled into build-web/page by the target web-page, once web/ exists.
web:
	@sh tools/wasi_tools.sh; status=$$?; [ $$status -eq 0 ] || exit $$(( status == 3 ? 0 : status )); \
	$(MAKE) --no-print-directory web-program && \
	if [ -d web ]; then $(MAKE) --no-print-directory web-page; fi

# The program alone, for the targets that run it; its tools are there already.
web-program:
	cmake -S . -B build-web -G "$(GENERATOR)" $(WASI_TOOLCHAIN) $(DEVELOPER) $(CMAKE_ARGS)
	cmake --build build-web -j $(JOBS) --target loopmix

# The browser build under node: this machine's end-to-end tests with build-web/loopmix.wasm run by
# tools/wasi_run.mjs (their loops must be these very bytes). Tests of what the browser build lacks
# (threads, a keyboard, signals, permissions, locks) skip, saying so.
test-wasm:
	@sh tools/wasi_tools.sh node; status=$$?; [ $$status -eq 0 ] || exit $$(( status == 3 ? 0 : status )); \
	$(MAKE) --no-print-directory web-program && \
	$(MAKE) --no-print-directory end-to-end-tests && \
	LOOPMIX_PROGRAM=$(CURDIR)/build-web/loopmix.wasm LOOPMIX_LAUNCHER="$(WASI_LAUNCHER)" \
	  ctest --test-dir $(BUILD) -L end_to_end --output-on-failure -j $(JOBS)

# Only the program and the example sound's generator, then the two loops; says how long it took.
demo: configure
	@start=$$(date +%s); \
	cmake --build $(BUILD) -j $(JOBS) --target loopmix make_demo_sound && \
	sh tools/demo.sh $(BUILD) && \
	echo "make demo: built and mixed in $$(( $$(date +%s) - start )) s"

# Whole runs against the literal pass loop and the I/O floor, and the browser build under node
# against the program where make web has built it, then the micro-benchmarks.
bench:
	@test -f build-bench/CMakeCache.txt || cmake -S . -B build-bench -G "$(GENERATOR)" \
	  -DLOOPMIX_BENCH=ON -DLOOPMIX_TESTS=OFF $(DEVELOPER) $(CMAKE_ARGS)
	cmake --build build-bench -j $(JOBS)
	LOOPMIX_WASM_PROGRAM=$(CURDIR)/build-web/loopmix.wasm LOOPMIX_WASM_LAUNCHER="$(WASI_LAUNCHER)" \
	  build-bench/whole_runs build-bench $(BENCH_RUNS)
	@for b in build-bench/bench/*_bench; do echo "== $$b"; $$b --benchmark_min_time=0.2; done

# The page around the browser build's program (web/: HTML, CSS and JavaScript modules), assembled
# into build-web/page: index.html, its one script (the worker's code and the WASI shim bundled in),
# its style, the program as loopmix.wasm and as loopmix-wasm.js for a page opened from disk, and
# the shim's licence; nothing else. Installs node's packages from web/package-lock.json; without
# node it says what is missing and stops with success.
.PHONY: web-page test-browser
web-page:
	@if [ ! -f build-web/loopmix.wasm ]; then echo "The page is skipped: there is no build-web/loopmix.wasm."; exit 0; fi; \
	sh tools/web_tools.sh page; status=$$?; [ $$status -eq 0 ] || exit $$(( status == 3 ? 0 : status )); \
	node web/build_page.mjs build-web/loopmix.wasm build-web/page && \
	echo "The page is in build-web/page ($$(du -sk build-web/page | cut -f1) KiB); serve it with" \
	  "python3 -m http.server -d build-web/page, or open build-web/page/index.html"

# The page in Debian's headless chromium (puppeteer-core), against the native program of $(BUILD):
# the same loops byte for byte, the progress, Cancel, refusals, converted sounds, the audition, the
# keyboard and the page opened from disk; it leaves build-web/screenshot.png. Installs what it
# needs when it can; without it, or without the browser build, it says so and stops with success.
test-browser:
	@sh tools/web_tools.sh browser; status=$$?; [ $$status -eq 0 ] || exit $$(( status == 3 ? 0 : status )); \
	$(MAKE) --no-print-directory web && \
	if [ ! -f build-web/page/index.html ]; then echo "The browser test is skipped: no page was built."; exit 0; fi && \
	$(MAKE) --no-print-directory configure && \
	cmake --build $(BUILD) -j $(JOBS) --target loopmix make_demo_sound && \
	LOOPMIX_PAGE=build-web/page LOOPMIX_NATIVE=$(BUILD)/loopmix LOOPMIX_DEMO_SOUND=$(BUILD)/make_demo_sound \
	  LOOPMIX_SCREENSHOT=build-web/screenshot.png node --test --test-reporter=spec web/src/*_test.js web/test/browser_test.mjs

# Every test again with AddressSanitizer and UndefinedBehaviorSanitizer in the library, the tests and
# the program that the end-to-end tests run. A report aborts the process (a signal, never a plain
# exit status that a test might take for the program's own), and no report is tolerated.
SANITIZER_OPTIONS := ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:strict_string_checks=1 \
  UBSAN_OPTIONS=abort_on_error=1:halt_on_error=1:print_stacktrace=1
test-sanitize: test-peers
	cmake -S . -B build-sanitize -G "$(GENERATOR)" -DLOOPMIX_TESTS=ON -DLOOPMIX_SANITIZE=ON \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo $(DEVELOPER) $(CMAKE_ARGS)
	cmake --build build-sanitize -j $(JOBS)
	$(SANITIZER_OPTIONS) ctest --test-dir build-sanitize --output-on-failure -j $(JOBS)

# The fallbacks that macOS and the BSDs use where Linux has /proc, huge pages and a poll() that
# takes terminals, built and run here too. The switch reaches PORTABLE_FOLDERS alone (only the
# platform folder talks to the system, and only it and its tests see LOOPMIX_PORTABLE_POSIX), so
# this builds the program and those folders' unit tests with it, runs those tests, then the
# end-to-end tests of $(BUILD) with this program.
PORTABLE_FOLDERS := platform
empty :=
space := $(empty) $(empty)
test-portable: test-peers
	cmake -S . -B build-portable -G "$(GENERATOR)" -DLOOPMIX_TESTS=ON -DLOOPMIX_PORTABLE_POSIX=ON \
	  $(DEVELOPER) $(CMAKE_ARGS)
	cmake --build build-portable -j $(JOBS) --target loopmix $(PORTABLE_FOLDERS:=_tests)
	ctest --test-dir build-portable -L '^($(subst $(space),|,$(PORTABLE_FOLDERS)))$$' \
	  --no-tests=error --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory end-to-end-tests
	LOOPMIX_PROGRAM=$(CURDIR)/build-portable/loopmix \
	  ctest --test-dir $(BUILD) -L end_to_end --output-on-failure -j $(JOBS)

# The libFuzzer targets (clang++), each run for FUZZ_SECONDS, at most FUZZ_JOBS of them at once
# (one a core by default, so all of them where there are as many cores), the next starting as soon
# as one ends.
FUZZ_SECONDS ?= 60
FUZZ_JOBS    ?= $(CORES)
fuzz:
	@test -f build-fuzz/CMakeCache.txt || cmake -S . -B build-fuzz -G "$(GENERATOR)" \
	  -DCMAKE_CXX_COMPILER=clang++ -DLOOPMIX_FUZZ=ON -DLOOPMIX_TESTS=OFF \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo $(DEVELOPER) $(CMAKE_ARGS)
	cmake --build build-fuzz -j $(JOBS)
	sh fuzz/run_fuzzers.sh build-fuzz $(FUZZ_SECONDS) $(FUZZ_JOBS)

# The release of the last commit into dist/ (tools/release.sh says what it holds), from a clean
# tree only: every archive built from `git archive` of HEAD in build-release/, the same bytes from
# every run. RELEASE_URL is where it will be published (the formula and the manifests point there).
# Installs the tools it needs when it can; without them it says what is missing and stops with
# success.
release:
	@status=0; JOBS=$(JOBS) sh tools/release.sh dist build-release || status=$$?; \
	[ $$status -eq 0 ] || exit $$(( status == 3 ? 0 : status ))

# The release of HEAD cut twice and compared byte for byte, then every archive unpacked, its
# listing checked and its program run (under qemu-user, wine and node's WASI where it is not this
# machine's), the Debian packages from a scratch root and through lintian.
test-release:
	@status=0; JOBS=$(JOBS) sh tools/test_release.sh build-release-test || status=$$?; \
	[ $$status -eq 0 ] || exit $$(( status == 3 ? 0 : status ))

# The program and its manual page under PREFIX (bin/loopmix, share/man/man1/loopmix.1).
PREFIX ?= /usr/local
install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

# Every C++ file that git knows, formatted in place; format-check only says which are not.
FORMATTED = $(shell git ls-files '*.h' '*.cpp')
format:
	@clang-format -i $(FORMATTED)
format-check:
	@clang-format --dry-run --Werror $(FORMATTED) && echo "clang-format: every file is formatted"

clean:
	rm -rf $(BUILD) build-sanitize build-bench build-fuzz build-portable build-arm64 build-windows \
	  build-web build-release build-release-test dist
