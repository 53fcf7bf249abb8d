# The two commands of the README: `make run` and `make test`.
# Each installs what is missing first (scripts/install-deps, apt-get).

JOBS ?= $(shell nproc)
CTEST_JOBS ?= 2
# `make test` (and so CI) builds with warnings as errors; the setting stays in
# each build folder's cache.
WERROR ?=
CONFIGURE_FLAGS = $(if $(WERROR),-DVANTO_WERROR=$(WERROR))

SHELL := /bin/bash

.PHONY: run test test-sequential deps build generator build-windows build-fuzz build-sanitize test-linux test-fuzz test-sanitize test-windows bench package package-windows clean

run: build
	scripts/run-dev build/dev/src/vanto-ai

# Every stage, in two lanes side by side, each lane one stage after another:
# the generator, the Windows build, its Wine tests, the Linux build and its
# tests; beside them the sanitized build, its tests, the fuzz build and its
# runs. While one lane waits (on Wine, on a web view) the other builds, so
# both cores stay busy: the Wine tests, which mostly wait, run beside the
# sanitized build, and the Linux tests beside the fuzz build and runs. The
# Windows and fuzz builds take the generator from the Linux build: it comes
# first in its lane, minutes before the fuzz build starts in the other.
# (A third lane made every stage wait on the CPU: slower in all.)
test: WERROR = ON
test: deps
	@$(MAKE) --no-print-directory -j2 lane-linux lane-sanitize WERROR=$(WERROR)

# The same stages one after another: each stage's own time.
test-sequential: WERROR = ON
test-sequential: deps
	@$(call LANE,$(LINUX_LANE) $(SANITIZE_LANE))

LINUX_LANE = stage-generator stage-build-windows stage-test-windows stage-build stage-test-linux
SANITIZE_LANE = stage-build-sanitize stage-test-sanitize stage-build-fuzz stage-test-fuzz

# $(call LANE,stages): the stages one after another, each line of their
# output after the stage's name, and how long each took.
LANE = set -o pipefail; for stage in $(1); do \
	  start=$$SECONDS; \
	  $(MAKE) --no-print-directory $$stage WERROR=$(WERROR) 2>&1 | sed -u "s/^/$$stage | /" || exit 1; \
	  echo "$$stage | done in $$((SECONDS - start)) s"; \
	done

.PHONY: lane-linux lane-sanitize
lane-linux:
	@+$(call LANE,$(LINUX_LANE))
lane-sanitize:
	@+$(call LANE,$(SANITIZE_LANE))

deps:
	@scripts/install-deps

# Each stage on its own (`make build`, `make test-windows`, ...) first does
# what it needs; the stage-* targets are the stages alone.
build: deps
	@$(MAKE) --no-print-directory stage-build
generator: deps
	@$(MAKE) --no-print-directory stage-generator
test-linux: build
	@$(MAKE) --no-print-directory stage-test-linux
build-fuzz: generator
	@$(MAKE) --no-print-directory stage-build-fuzz
test-fuzz: build-fuzz
	@$(MAKE) --no-print-directory stage-test-fuzz
build-sanitize: deps
	@$(MAKE) --no-print-directory stage-build-sanitize
test-sanitize: build-sanitize
	@$(MAKE) --no-print-directory stage-test-sanitize
build-windows: generator
	@$(MAKE) --no-print-directory stage-build-windows
test-windows: build-windows
	@$(MAKE) --no-print-directory stage-test-windows

.PHONY: stage-generator stage-build stage-test-linux stage-build-fuzz stage-test-fuzz stage-build-sanitize stage-test-sanitize stage-build-windows stage-test-windows
stage-generator:
	cmake --preset dev $(CONFIGURE_FLAGS)
	cmake --build --preset dev -j $(JOBS) --target contextgen

stage-build:
	cmake --preset dev $(CONFIGURE_FLAGS)
	cmake --build --preset dev -j $(JOBS)

stage-test-linux:
	ctest --preset dev -j $(CTEST_JOBS)

stage-build-fuzz:
	@test -x build/dev/tools/contextgen/contextgen || { echo "the fuzz build runs build/dev's generator: make generator"; exit 1; }
	cmake --preset fuzz $(CONFIGURE_FLAGS)
	cmake --build --preset fuzz -j $(JOBS)

stage-test-fuzz:
	ctest --preset fuzz -j $(CTEST_JOBS)

# The shell, the unit tests and the Linux client under ASan + UBSan; the unit
# and end-to-end tests run again, the end-to-end ones with the sanitized
# client (tests/sanitize holds the suppressions and why). Its warnings are
# not errors: the other builds hold the code to them, and GCC's warnings
# about instrumented code are not about the code.
stage-build-sanitize:
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)

stage-test-sanitize:
	ctest --preset sanitize -j $(CTEST_JOBS)

# The Windows executable; the generator runs from the Linux build.
stage-build-windows:
	cmake --preset windows $(CONFIGURE_FLAGS)
	cmake --build --preset windows -j $(JOBS)

stage-test-windows:
	ctest --preset windows -j 1

bench: build
	scripts/run-benchmarks
	build/dev/bench/bench_bridge_linux
	-@bench/launch/install-chromium
	bench/launch/run --build build/dev

# Installable packages: a .deb here, the NSIS installer for Windows.
package: build
	cmake --build --preset dev --target package

package-windows: build-windows
	cmake --build --preset windows --target package

clean:
	rm -rf build
