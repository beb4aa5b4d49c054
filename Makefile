# Entry points for people and CI. Each one installs what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
RUN_ARGS ?= --frames 600
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test bench api-docs format clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@if [ ! -f $(BUILD)/build.ninja ]; then \
	  cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS); fi

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	scripts/run-demo.sh $(BUILD) $(RUN_ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@scripts/run-benchmarks.sh $(BUILD)

# docs/api.md, the script API reference; a test checks that it is current.
api-docs: build
	$(BUILD)/app/cityclient --dump-api=markdown > docs/api.md.partial
	mv docs/api.md.partial docs/api.md

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD)
