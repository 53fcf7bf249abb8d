# The two commands of the README: `make run` and `make test`.
# Each installs what is missing first (scripts/install-deps, apt-get).

JOBS ?= $(shell nproc)
CTEST_JOBS ?= 2
# `make test` (and so CI) builds with warnings as errors; the setting stays in
# each build folder's cache.
WERROR ?=
CONFIGURE_FLAGS = $(if $(WERROR),-DVANTO_WERROR=$(WERROR))

.PHONY: run test deps build build-windows build-fuzz build-sanitize test-linux test-fuzz test-sanitize test-windows bench package package-windows clean

run: build
	scripts/run-dev build/dev/src/vanto-ai

test: WERROR = ON
test: deps test-linux test-fuzz test-sanitize test-windows

deps:
	@scripts/install-deps

build: deps
	cmake --preset dev $(CONFIGURE_FLAGS)
	cmake --build --preset dev -j $(JOBS)

test-linux: build
	ctest --preset dev -j $(CTEST_JOBS)

build-fuzz: deps
	cmake --preset fuzz $(CONFIGURE_FLAGS)
	cmake --build --preset fuzz -j $(JOBS)

test-fuzz: build-fuzz
	ctest --preset fuzz -j $(CTEST_JOBS)

# The shell, the unit tests and the Linux client under ASan + UBSan; the unit
# and end-to-end tests run again, the end-to-end ones with the sanitized
# client (tests/sanitize holds the suppressions and why). Its warnings are
# not errors: the other builds hold the code to them, and GCC's warnings
# about instrumented code are not about the code.
build-sanitize: deps
	cmake --preset sanitize
	cmake --build --preset sanitize -j $(JOBS)

test-sanitize: build-sanitize
	ctest --preset sanitize -j $(CTEST_JOBS)

# The Windows executable; the generator runs from the Linux build.
build-windows: build
	cmake --preset windows $(CONFIGURE_FLAGS)
	cmake --build --preset windows -j $(JOBS)

test-windows: build-windows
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
