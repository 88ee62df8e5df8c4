# The two commands of the project: `make run` and `make test` (see README.md).
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps build run test demo bench format clean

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

# Only what the demo runs: the testbed and the demo site.
demo: deps $(BUILD)/Makefile
	cmake --build $(BUILD) -j$(JOBS) --target qorel_testbed qorel_demo_site
	@scripts/demo $(BUILD)

bench: build
	$(BUILD)/qorel_bench

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD)
