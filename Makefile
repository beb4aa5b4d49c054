# Entry points for people and CI. Each one installs what is missing first.
BUILD ?= build
JOBS ?= $(shell nproc)
# Empty: a window with a display, else the scripted tour headless.
RUN_ARGS ?=
CMAKE_FLAGS ?=
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60

TOUR_SHOTS ?= docs/tour

.PHONY: all deps configure build run tour-shots test test-sanitize bench api-docs fuzz format clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@if [ ! -f $(BUILD)/build.ninja ]; then \
	  cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS); fi

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# What the demo needs, without the tests and benchmarks: a first run is quicker.
RUN_TARGETS = cityclient demo-server content_demo

run: configure
	cmake --build $(BUILD) -j $(JOBS) --target $(RUN_TARGETS)
	@scripts/run-demo.sh $(BUILD) $(RUN_ARGS)

# The README's pictures: the tour at 960x540 against a demo server.
tour-shots: configure
	cmake --build $(BUILD) -j $(JOBS) --target $(RUN_TARGETS)
	rm -rf $(TOUR_SHOTS).partial
	@scripts/run-demo.sh $(BUILD) --tour $(TOUR_SHOTS).partial --screen 960x540
	rm -rf $(TOUR_SHOTS) && mv $(TOUR_SHOTS).partial $(TOUR_SHOTS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer
# in its own folder; any report fails the test that caused it. SDL is kept off
# EGL and GL: their drivers are loaded and unloaded while windows open and close,
# and what they leave behind can then be named by no library to suppress it by.
SANITIZE_BUILD ?= build-sanitize
SANITIZE_ENV = ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	SDL_VIDEO_EGL_DRIVER=none SDL_RENDER_DRIVER=software

test-sanitize: deps
	@if [ ! -f $(SANITIZE_BUILD)/build.ninja ]; then \
	  cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCITY_SANITIZE=ON \
	    $(CMAKE_FLAGS); fi
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	cd $(SANITIZE_BUILD) && $(SANITIZE_ENV) ctest --output-on-failure -j $(JOBS)

bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@scripts/run-benchmarks.sh $(BUILD)

# docs/api.md, the script API reference; a test checks that it is current.
api-docs: build
	$(BUILD)/app/cityclient --dump-api=markdown > docs/api.md.partial
	mv docs/api.md.partial docs/api.md

# Each fuzz target for FUZZ_SECONDS, e.g. make fuzz FUZZ_SECONDS=30 (FUZZ_TARGETS picks some).
fuzz: deps
	scripts/fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(JOBS) $(FUZZ_TARGETS)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf $(BUILD)
