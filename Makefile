# The two commands of the README: `make test` and `make run`.
BUILD      ?= build
JOBS       ?= $(shell nproc)
TEST_DIR   := $(BUILD)/asan
MAIN_DIR   := $(BUILD)/release
DEMO       := $(MAIN_DIR)/demo/Demo.scr

.PHONY: test run deps build package bench format clean

deps:
	@scripts/install-deps.sh

# Tests run on a build with AddressSanitizer and UndefinedBehaviorSanitizer.
test: deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDIASCOPE_SANITIZE=ON -DDIASCOPE_WERROR=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j $(JOBS)

build: deps
	cmake -S . -B $(MAIN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DDIASCOPE_TESTS=OFF -DCMAKE_INSTALL_PREFIX=/usr
	cmake --build $(MAIN_DIR) -j $(JOBS)

# The Debian package, from the release tree: $(MAIN_DIR)/diascope_VERSION_ARCH.deb,
# installable with `apt install ./diascope_*.deb`.
package: build
	cd $(MAIN_DIR) && cpack -G DEB

# The demo screen saver, full screen on the display (any key ends it);
# without a display, one pass of it exported as a video file.
DEMO_VIDEO := $(MAIN_DIR)/demo/demo.mp4
run: build
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  echo "Playing the demo show full screen: press any key or move the mouse to end it."; \
	  $(DEMO) /s; \
	else \
	  echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): exporting the demo show as a video."; \
	  $(MAIN_DIR)/app/diascope export $(DEMO) -o $(DEMO_VIDEO) && \
	  echo "The demo show as a video: $(DEMO_VIDEO)"; \
	fi

bench: deps
	cmake -S . -B $(BUILD)/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DDIASCOPE_BENCH=ON -DDIASCOPE_TESTS=OFF
	cmake --build $(BUILD)/bench -j $(JOBS)
	for b in $(BUILD)/bench/bench/bench_*; do $$b; done

format:
	find src app tests bench -name '*.h' -o -name '*.cpp' | xargs clang-format -i

clean:
	rm -rf $(BUILD)
