# Two set-up commands: `make demo` builds the tool and runs it on the
# bundled sample; `make check` builds everything and runs every test.
BUILD ?= build

.PHONY: build demo check clean

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j

demo: build
	sh examples/demo.sh $(BUILD)/leximill

check: build
	ctest --test-dir $(BUILD) --output-on-failure -j 4

clean:
	rm -rf $(BUILD)
