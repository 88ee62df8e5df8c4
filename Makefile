# The two commands of the project: `make run` and `make test` (see README.md).
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps build run test lint demo bench format clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/Makefile: CMakeLists.txt
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/Makefile
	cmake --build $(BUILD) -j$(JOBS)

run: build
	$(BUILD)/qorel

# The tests start with the layout check, which takes a second; clang-tidy is `make lint`.
test: build
	scripts/lint $(BUILD) --format-only
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# clang-format --dry-run -Werror over the sources and clang-tidy (.clang-tidy) over the units of
# src/ and tests/, several at a time; a unit is checked again only when what it read has changed
# since it last passed.
lint: build
	scripts/lint $(BUILD)

demo: build
	scripts/demo $(BUILD)

bench: build
	$(BUILD)/qorel_bench

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD)
