# The two commands of the project: `make run` and `make test` (see README.md).
BUILD ?= build
WINDOWS_BUILD ?= build-windows
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Compiler warnings are errors in CI's builds (CI is set there), so that none lands.
WERROR ?= $(if $(CI),ON,OFF)

.PHONY: all deps build program run test test-sanitize fuzz lint demo bench format clean windows windows-test windows-package deb

all: build

deps:
	@scripts/install-deps

$(BUILD)/Makefile: CMakeLists.txt
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQOREL_WERROR=$(WERROR)

build: deps $(BUILD)/Makefile
	cmake --build $(BUILD) -j$(JOBS)

# Only the program: a fresh clone reaches its first screen without building the tests.
program: deps $(BUILD)/Makefile
	cmake --build $(BUILD) -j$(JOBS) --target qorel

# The program; with the placeholder addresses (a fresh clone), against the bundled sample site as
# `make demo` runs it, since the placeholders reach no site.
run: deps $(BUILD)/Makefile
	@JOBS=$(JOBS) scripts/run $(BUILD)

# The tests start with the checks of `make lint`; clang-tidy looks only at the units changed since
# the last clean pass recorded in scripts/lint-passed.txt.
test: build
	scripts/lint $(BUILD)
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer, in a build folder of
# its own (clang when present, else gcc).
SANITIZE_BUILD ?= build-sanitize
SANITIZE_CXX ?= $(shell command -v clang++ >/dev/null 2>&1 && echo clang++ || echo g++)
test-sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=$(SANITIZE_CXX) \
	  "-DCMAKE_CXX_FLAGS=-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
	cmake --build $(SANITIZE_BUILD) -j$(JOBS)
	cd $(SANITIZE_BUILD) && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j$(JOBS)

# Runs every fuzz target for FUZZ_SECONDS (default 60) with libFuzzer (needs clang). New inputs
# go to $(FUZZ_BUILD)/corpus; failing inputs to fuzz/crashes/<target>/, to be committed once
# mended so that `make test` replays them.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DQOREL_FUZZ=ON -DQOREL_BUILD_TESTS=OFF \
	  "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer"
	cmake --build $(FUZZ_BUILD) -j$(JOBS)
	@for target in $$(sed -n '/^set(QOREL_FUZZ_TARGETS/,/^)/p' fuzz/sources.cmake | sed '1d;$$d'); do \
	  mkdir -p $(FUZZ_BUILD)/corpus/$$target fuzz/crashes/$$target; \
	  echo "== $$target"; \
	  $(FUZZ_BUILD)/qorel_fuzz_$$target $(FUZZ_BUILD)/corpus/$$target fuzz/corpus/$$target \
	    -max_total_time=$(FUZZ_SECONDS) -artifact_prefix=fuzz/crashes/$$target/ -print_final_stats=1 \
	    || exit 1; \
	done

# clang-format --dry-run -Werror over the sources and clang-tidy (.clang-tidy) over the units of
# src/ and tests/, several at a time; a unit is checked again only when what it read has changed
# since it last passed.
lint: build
	scripts/lint $(BUILD)

# Only what the demo runs: the testbed and the demo site.
demo: deps $(BUILD)/Makefile
	cmake --build $(BUILD) -j$(JOBS) --target qorel_testbed qorel_demo_site
	@scripts/demo $(BUILD)

# With Wine and the Windows build there, also the download's time against its pauses under Wine
# and on Linux (bench/wine-download-ratio).
bench: build
	$(BUILD)/qorel_bench
	@if command -v wine >/dev/null && [ -f $(WINDOWS_BUILD)/qorel_testbed.exe ]; then \
	  bench/wine-download-ratio $(BUILD) $(WINDOWS_BUILD); fi

# The Debian package qorel_<version>_amd64.deb, in $(BUILD)/package (see README.md, "Install on
# Debian"); the package test of `make test` checks it.
deb: deps $(BUILD)/Makefile
	cmake --build $(BUILD) -j$(JOBS) --target qorel qorel_documents
	cd $(BUILD) && cpack -G DEB

# The Windows program, cross-built with mingw-w64 (see README.md, "Windows").
windows:
	JOBS=$(JOBS) QOREL_WERROR=$(WERROR) scripts/build-windows $(WINDOWS_BUILD)

# Its tests under Wine, then a smoke run whose books are compared with the Linux build's.
windows-test: build windows
	JOBS=$(JOBS) scripts/windows-test $(WINDOWS_BUILD) $(BUILD)

# Only qorel.exe: the zip needs neither the testbed nor the tests.
windows-package:
	JOBS=$(JOBS) QOREL_WERROR=$(WERROR) QOREL_WINDOWS_TARGETS=qorel scripts/build-windows $(WINDOWS_BUILD)
	scripts/windows-package $(WINDOWS_BUILD)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(WINDOWS_BUILD)
