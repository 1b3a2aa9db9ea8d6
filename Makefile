# The two front doors: `make demo` plays the demo game, `make check` builds and tests everything.
# Both install what is missing first. The real build is CMake (CMakePresets.json).

FUZZ_SECONDS ?= 15
JOBS ?= $(shell nproc)

.PHONY: all deps release asan fuzz-build demo check test-release test-asan fuzz bench soak clean

all: release

deps:
	@./scripts/deps

release:
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	@ln -sfn release/bin build/bin

asan:
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)

fuzz-build:
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)

demo: deps release
	./scripts/play-demo

test-release: release
	ctest --preset release

test-asan: asan
	ctest --preset asan

fuzz: fuzz-build
	./scripts/run-fuzzers build/fuzz/bin $(FUZZ_SECONDS)

check: deps
	$(MAKE) test-release
	$(MAKE) test-asan
	$(MAKE) fuzz
	@echo "check: all passed"

bench: release
	./scripts/run-benchmarks build/release/bin

# Not part of check: a million headless frames of the demo with random input.
SOAK_FRAMES ?= 1000000
soak: release
	./scripts/soak --frames $(SOAK_FRAMES)

clean:
	rm -rf build
