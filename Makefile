# The two front doors: `make demo` plays the demo game, `make check` builds and tests everything.
# Both install what is missing first. The real build is CMake (CMakePresets.json).

FUZZ_SECONDS ?= 15
FUZZ_LONG_SECONDS ?= 600
JOBS ?= $(shell nproc)

.PHONY: all deps release asan fuzz-build demo check test-release test-asan fuzz package package-test package-check bench soak fuzz-long clean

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

# Each target for FUZZ_LONG_SECONDS (10 minutes unless given; FUZZ_TARGETS picks targets), with
# corpora that grow in build/fuzz-corpus/ from one run to the next.
fuzz-long: fuzz-build
	./scripts/run-fuzzers build/fuzz/bin $(FUZZ_LONG_SECONDS) build/fuzz-corpus

check: deps
	$(MAKE) test-release
	$(MAKE) test-asan
	$(MAKE) fuzz
	$(MAKE) package-check
	@echo "check: all passed"

# The Debian package (build/release/package/quillmoor_*.deb) and its test: lintian, then an install
# into a clean Debian 12 root and a headless run of the installed demo. The test needs root; check
# runs it when it can and says so when it cannot.
package: release
	cd build/release && cpack

package-test: package
	./scripts/package-test build/release

package-check: package
	./scripts/package-test --if-possible build/release

bench: release
	./scripts/run-benchmarks build/release/bin

# Not part of check: a million headless frames of the demo with random input.
SOAK_FRAMES ?= 1000000
soak: release
	./scripts/soak --frames $(SOAK_FRAMES)

clean:
	rm -rf build
