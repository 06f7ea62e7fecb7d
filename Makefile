# Pelorn: install, build, run and test.
#   make run    install missing packages, build, start the program
#   make test   install missing packages, build with sanitizers, run every test
#   make bench  Release build of the benchmarks, run with their report

PACKAGES := build-essential cmake ninja-build ccache pkg-config \
            qt6-base-dev libgl-dev libsqlite3-dev libicu-dev libsodium-dev \
            zlib1g-dev libzip-dev libcurl4-openssl-dev libpq-dev \
            lld libgtest-dev libgmock-dev libbenchmark-dev
JOBS    ?= $(shell nproc)
BUILD   ?= build

ifeq ($(CI),true)
WERROR := ON
else
WERROR := OFF
endif

.PHONY: run test bench deps build-run build-test build-bench clean

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "Instaluji balíčky:$$missing"; \
	  if [ "$$(id -u)" = 0 ]; then SUDO=""; else SUDO=sudo; fi; \
	  $$SUDO apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq --no-install-recommends $$missing; \
	fi

build-run: deps
	cmake -S . -B $(BUILD)/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELORN_TESTS=OFF
	cmake --build $(BUILD)/run -j $(JOBS)

run: build-run
	@if [ -x $(BUILD)/run/shell/pelorn ]; then $(BUILD)/run/shell/pelorn; \
	else echo "Pelorn: knihovny jsou sestaveny; okno programu zatím není součástí sestavení (viz README.md)."; fi

build-test: deps
	cmake -S . -B $(BUILD)/test -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DPELORN_SANITIZE=ON -DPELORN_WERROR=$(WERROR) -DPELORN_TESTS=ON
	cmake --build $(BUILD)/test -j $(JOBS)

# The tests of the shared data need a PostgreSQL server: .ci/postgres.sh
# installs and starts one when none runs and prints its connection string.
# Without a server the tests skip them, except in CI, where they fail.
test: build-test
	@pg="$$(bash .ci/postgres.sh)" || { \
	  if [ "$(CI)" = true ]; then echo "PostgreSQL pro testy nelze spustit" >&2; exit 1; fi; \
	  echo "PostgreSQL pro testy nelze spustit: testy sdílených dat na serveru se přeskočí" >&2; pg=""; }; \
	cd $(BUILD)/test && PELORN_TEST_PG="$$pg" ctest --output-on-failure -j $(JOBS)

build-bench: deps
	cmake -S . -B $(BUILD)/bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DPELORN_TESTS=OFF -DPELORN_BENCH=ON
	cmake --build $(BUILD)/bench -j $(JOBS)

# Every benchmark program lands in $(BUILD)/bench/bench; the shared data's
# benchmarks also run on the test server when one can be started.
bench: build-bench
	@pg="$$(bash .ci/postgres.sh 2>/dev/null)" || pg=""; \
	for b in $(BUILD)/bench/bench/pelorn_bench_*; do \
	  [ -f "$$b" ] && [ -x "$$b" ] || continue; \
	  echo "== $$b"; PELORN_TEST_PG="$$pg" $$b || exit 1; done

clean:
	rm -rf $(BUILD)
