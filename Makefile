# Two set-up commands: `make demo` builds the tool and runs it on the
# bundled sample; `make check` builds everything and runs every test.
# `make screenshot` renews doc/preview.png, the README's picture of the
# preview page, through the browser test (it needs Chromium).
BUILD ?= build

.PHONY: build demo check screenshot clean

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j

demo: build
	sh examples/demo.sh $(BUILD)/leximill

check: build
	ctest --test-dir $(BUILD) --output-on-failure -j 4

screenshot: build
	python3 tests/main/preview_browser_test.py $(BUILD)/leximill examples/ENGLISH.RAL doc/preview.png

clean:
	rm -rf $(BUILD)
