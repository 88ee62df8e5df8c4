# The two commands of the project: `make run` and `make test` (see README.md).
BUILD ?= build
WINDOWS_BUILD ?= build-windows
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps build run test demo bench format clean windows windows-test windows-package

all: build

deps:
	@scripts/install-deps

$(BUILD)/Makefile: CMakeLists.txt
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/Makefile
	cmake --build $(BUILD) -j$(JOBS)

run: build
	$(BUILD)/qorel

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

demo: build
	scripts/demo $(BUILD)

bench: build
	$(BUILD)/qorel_bench

# The Windows program, cross-built with mingw-w64 (see README.md, "Windows").
windows:
	scripts/build-windows $(WINDOWS_BUILD)

# Its tests under Wine, then a smoke run whose books are compared with the Linux build's.
windows-test: build windows
	scripts/windows-test $(WINDOWS_BUILD) $(BUILD)

windows-package: windows
	scripts/windows-package $(WINDOWS_BUILD)

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD) $(WINDOWS_BUILD)
