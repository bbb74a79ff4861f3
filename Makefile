# Two commands for a new machine: `make run` and `make test`.
BUILD   ?= build
JOBS    ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps deps-run deps-windows deps-bench configure build run test test-main test-extra test-tsan bench \
	package windows screenshot clean

all: build

# Each use installs only what it needs: a viewer to look at pictures needs no Wine or test tools.
deps:
	@bash scripts/install-deps test
deps-run:
	@bash scripts/install-deps run
deps-windows:
	@bash scripts/install-deps windows
deps-bench:
	@bash scripts/install-deps bench

configure:
	@if [ ! -f $(BUILD)/build.ninja ]; then cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS); fi

build: deps-run configure
	@cmake --build $(BUILD) --parallel $(JOBS)

# Only the viewer and the samples to open in it: the test suite takes far longer to build.
run: deps-run configure
	@cmake --build $(BUILD) --parallel $(JOBS) --target pikomiru samples
	@$(BUILD)/bin/pikomiru

# Every test: the main suite, then the suites that need their own builds (sanitizers, Windows code under Wine).
test: test-main test-extra

# The tests build with warnings as errors: a warning in our code fails them.
test-main: deps configure
	@cmake -S . -B $(BUILD) -DPIKOMIRU_WERROR=ON > /dev/null
	@cmake --build $(BUILD) --parallel $(JOBS)
	@cd $(BUILD) && ctest --no-tests=error --output-on-failure --parallel 2 --timeout 600

test-extra: deps
	@for s in scripts/test-*; do [ -x "$$s" ] || continue; echo "== $$s"; "$$s" || exit 1; done

# The tests under ThreadSanitizer, against a qtbase built with it (cached in ~/.cache/pikomiru; about
# 9 minutes on two cores, once). Not part of make test: on a fresh two-core machine it would add about
# 14 minutes, too near CI's limit.
test-tsan:
	@bash scripts/install-deps tsan
	@JOBS=$(JOBS) bash scripts/tsan-tests

bench: deps-bench build
	@cmake --build $(BUILD) --parallel $(JOBS) --target benchmarks
	@for b in $(BUILD)/bin/bench_*; do [ -x "$$b" ] || continue; "$$b" || exit 1; done

package: deps build
	@cd $(BUILD) && cpack -G DEB

# The program for Windows: Qt for MinGW built once from Debian's source (cached in ~/.cache/pikomiru),
# then build-windows/pikomiru-<version>-windows-x64.zip and build-windows/pikomiru-<version>-setup.exe.
windows: deps-windows
	@bash scripts/build-windows

screenshot: deps build
	@bash scripts/screenshot docs/main-window.png $(BUILD)/samples/sample15-sunset.bmp

clean:
	rm -rf $(BUILD) build-*
