# Two set-up commands: `make demo` builds the tool alone and runs it on the
# bundled sample (it needs only CMake and a C++20 compiler); `make check`
# builds everything and runs every test (it needs GoogleTest too).
# `make screenshot` renews doc/preview.png, the README's picture of the
# preview page, through the browser test (it needs Chromium).
# BUILD names the build directory, which may stand outside the source tree.
BUILD ?= build

.PHONY: configure build demo check screenshot clean

configure:
	cmake -S . -B "$(BUILD)" -DCMAKE_BUILD_TYPE=Release

build: configure
	cmake --build "$(BUILD)" -j

demo: configure
	cmake --build "$(BUILD)" -j --target leximill
	sh examples/demo.sh "$(BUILD)/leximill"

check: build
	@if [ ! -f "$(BUILD)/tests/CTestTestfile.cmake" ]; then \
	  echo "make check: the tests were not built: they need GoogleTest, which CMake did not find."; \
	  echo "Install it (on Debian and Ubuntu: apt-get install libgtest-dev) and run make check again."; \
	  exit 1; \
	fi
	ctest --test-dir "$(BUILD)" --output-on-failure -j 4

screenshot: build
	python3 tests/main/preview_browser_test.py "$(BUILD)/leximill" examples/ENGLISH.RAL doc/preview.png

clean:
	rm -rf "$(BUILD)"
