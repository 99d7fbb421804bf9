# Velmora — the two commands a new machine needs:
#   make run    installs what is missing, builds, starts the app
#   make test   installs what is missing, builds, runs every suite
BUILD_DIR ?= build
JOBS ?= 2

.PHONY: run test setup page host build package test-lint test-host test-host-sanitized test-page test-window test-package test-e2e bench clean install

run: build
	./$(BUILD_DIR)/velmora

test: build
	$(MAKE) --no-print-directory test-lint test-host test-host-sanitized test-page test-window test-package test-e2e

setup:
	@scripts/setup

page: setup
	node page/build.mjs

host: page
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD_DIR) -j $(JOBS)

build: host

# The Debian package, from the build above, in $(BUILD_DIR)/package/
package: build
	cd $(BUILD_DIR) && cpack -G DEB

# ESLint over the page, player, host page scripts, tests and benchmarks; clang-format
# (check only) over the host and its C++ tests
CXX_SOURCES = $(shell git ls-files 'src/*.cpp' 'src/*.h' 'tests/host/*.cpp' 'tests/host/*.h' 'tests/testhost/*.cpp' 'tests/testhost/*.h' 'tests/window/*.cpp')
test-lint: setup
	npx eslint .
	clang-format --dry-run --Werror $(CXX_SOURCES)

# C++ unit suites (GoogleTest through CTest)
test-host:
	ctest --test-dir $(BUILD_DIR) --output-on-failure

# The same C++ suites built with AddressSanitizer and UndefinedBehaviorSanitizer
SANITIZE_DIR ?= build-sanitize
test-host-sanitized: page
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON >/dev/null
	cmake --build $(SANITIZE_DIR) -j $(JOBS) --target velmora-host-tests
	ASAN_OPTIONS=detect_stack_use_after_return=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --test-dir $(SANITIZE_DIR) --output-on-failure

# Pure page modules, and the host's page scripts, in Node
test-page:
	node --test tests/page/ tests/host-js/

# The real window under Xvfb through the test executable
test-window:
	node --test --test-concurrency=1 tests/window/

# The Debian package, made from the build above (VELMORA_DEB names one made
# elsewhere), checked by Debian's tools and started unpacked under Xvfb
test-package:
	node --test --test-concurrency=1 tests/package/

# The Builder page and the exported package in Chromium
test-e2e:
	node --test --test-concurrency=1 tests/e2e/

bench: build
	@for b in bench/*.mjs; do echo "== $$b"; node $$b || true; done

install: build
	cmake --install $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) dist
