# Pelorn: install, build, run and test.
#   make run    install missing packages, build, start the program
#   make test   install missing packages, build with sanitizers, run every test
#   make bench  Release build of the benchmarks, run with their report
#   make fuzz   libFuzzer targets of the readers of outside files, each run for
#               FUZZ_SECONDS (default 120); crash and hang inputs are kept
#               under tests/fuzz/crashes/<target>/ for the replay test
#   make build-clang  the whole program and its tests built with clang, each
#               source file on its own (no unity batches)
#   make format-check  every C++ source laid out as .clang-format says
#               (`clang-format -i FILE` lays one out)

PACKAGES := build-essential cmake ninja-build ccache pkg-config \
            qt6-base-dev libgl-dev libsqlite3-dev libicu-dev libsodium-dev \
            zlib1g-dev libzip-dev libcurl4-openssl-dev libpq-dev \
            lld libgtest-dev libgmock-dev libbenchmark-dev \
            poppler-utils qpdf fonts-liberation2 fonts-dejavu-core libxml2-utils clang-format \
            qt6-pdf-dev libpoppler-qt6-dev qt6-translations-l10n libical-dev qt6-multimedia-dev libxlsxwriter-dev \
            python3-openpyxl
JOBS    ?= $(shell nproc)
BUILD   ?= build

ifeq ($(CI),true)
WERROR := ON
else
WERROR := OFF
endif

.PHONY: run test bench fuzz deps fuzz-deps build-run build-test build-bench build-fuzz build-clang format-check clean

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "Instaluji balíčky:$$missing"; \
	  if [ "$$(id -u)" = 0 ]; then SUDO=""; else SUDO=sudo; fi; \
	  $$SUDO apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq --no-install-recommends $$missing; \
	fi

# The layout check reads every tracked source: a few seconds, so it needs no
# list of the files a change touched.
format-check: deps
	@bad=$$(git ls-files '*.cpp' '*.h' | xargs -r -n 50 clang-format --dry-run 2>&1 | grep -o '^[^:]*\.\(cpp\|h\):' | sort -u | tr -d ':'); \
	if [ -n "$$bad" ]; then echo "Soubory nejsou upraveny podle .clang-format (clang-format -i SOUBOR):"; echo "$$bad"; exit 1; fi

build-run: deps
	cmake -S . -B $(BUILD)/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELORN_TESTS=OFF
	cmake --build $(BUILD)/run -j $(JOBS)

run: build-run
	@if [ -x $(BUILD)/run/shell/pelorn ]; then $(BUILD)/run/shell/pelorn; \
	else echo "Pelorn: knihovny jsou sestaveny; okno programu zatím není součástí sestavení (viz README.md)."; fi

build-test: deps
	cmake -S . -B $(BUILD)/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_UNITY_BUILD=ON \
	  -DPELORN_SANITIZE=ON -DPELORN_WERROR=$(WERROR) -DPELORN_TESTS=ON
	cmake --build $(BUILD)/test -j $(JOBS)

# The tests of the shared data need a PostgreSQL server: .ci/postgres.sh
# installs and starts one when none runs and prints its connection string.
# Without a server the tests skip them, except in CI, where they fail.
# The tests' own data files go to a folder in memory when there is one: the
# program syncs its shared data to disk at every commit, which the tests
# need not wait for.
test: build-test
	@pg="$$(bash .ci/postgres.sh)" || { \
	  if [ "$(CI)" = true ]; then echo "PostgreSQL pro testy nelze spustit" >&2; exit 1; fi; \
	  echo "PostgreSQL pro testy nelze spustit: testy sdílených dat na serveru se přeskočí" >&2; pg=""; }; \
	tmp="$$(mktemp -d /dev/shm/pelorn-test.XXXXXX 2>/dev/null || mktemp -d)"; \
	cd $(BUILD)/test && TMPDIR="$$tmp" PELORN_TEST_PG="$$pg" ctest --output-on-failure -j $(JOBS); \
	rc=$$?; rm -rf "$$tmp"; exit $$rc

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

# The fuzz targets need clang with its libFuzzer runtime, installed the same
# way as the other packages.
FUZZ_PACKAGES := clang libclang-rt-14-dev
FUZZ_SECONDS ?= 120
# `make fuzz` runs optimized targets; CI only checks that they compile
# (.ci/run builds them unoptimized: 305 s against 339 s on two cores).
FUZZ_BUILD_TYPE ?= RelWithDebInfo
FUZZ_TARGETS := settings fand backup_archive update_archive update_catalogue report_description report_template csv datev_ini invoice_xml \
                hb_abo hb_mbest hb_gemini hb_citibank hb_mt940 hb_xml_csob hb_txt_csob hb_xml_gemb hb_postal warehouse_fand assets_fand \
                tskp_xml tskp_definition tskp_blank_pdf rtf_text xlsx_book xls_book sheet_formula paradox \
                fand_catalog fand_layout conversion_text survey_code_lists

fuzz-deps: deps
	@missing=""; for p in $(FUZZ_PACKAGES); do \
	  dpkg -s $$p >/dev/null 2>&1 || missing="$$missing $$p"; done; \
	if [ -n "$$missing" ]; then \
	  echo "Instaluji balíčky:$$missing"; \
	  if [ "$$(id -u)" = 0 ]; then SUDO=""; else SUDO=sudo; fi; \
	  $$SUDO apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq --no-install-recommends $$missing; \
	fi

build-fuzz: fuzz-deps
	CC=clang CXX=clang++ cmake -S fuzz -B $(BUILD)/fuzz -G Ninja -DCMAKE_BUILD_TYPE=$(FUZZ_BUILD_TYPE) -DPELORN_FUZZ=ON
	cmake --build $(BUILD)/fuzz -j $(JOBS) --target pelorn_fuzzers

# Each target starts from its seeds and its kept inputs (tests/fuzz) and a
# corpus of its own in the build folder; a crash, a hang (10 s) or a memory
# blow-up (2 GB) is written to tests/fuzz/crashes/<target>/ and ends that
# target's run. The executions of each target are printed at the end. Leaks
# of the system libraries (tests/lsan.supp) are not the targets' findings.
# A target with a dictionary (fuzz/dicts/<target>.dict) mutates with its tokens.
fuzz: build-fuzz
	@status=0; for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(BUILD)/fuzz/corpus/$$t tests/fuzz/crashes/$$t; \
	  echo "== $$t ($(FUZZ_SECONDS) s)"; \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  $(BUILD)/fuzz/pelorn_fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 \
	    -max_len=1048576 -print_final_stats=1 -artifact_prefix=tests/fuzz/crashes/$$t/ \
	    $$(test -f fuzz/dicts/$$t.dict && echo -dict=fuzz/dicts/$$t.dict) \
	    $(BUILD)/fuzz/corpus/$$t tests/fuzz/seeds/$$t tests/fuzz/crashes/$$t \
	    > $(BUILD)/fuzz/$$t.log 2>&1 || status=1; \
	  grep -E "^stat::number_of_executed_units|^SUMMARY|^==[0-9]+==ERROR|Test unit written" $(BUILD)/fuzz/$$t.log; \
	done; \
	if [ $$status != 0 ]; then echo "Fuzz: nalezené vstupy jsou v tests/fuzz/crashes/" >&2; fi; exit $$status

# The same sources built with the other compiler and without unity batches:
# a file that compiles only with GCC, or only because its batch included a
# header for it, fails here. Debug, no sanitizers (they would double the
# time and add nothing to a compile check); the tests are built and can be
# run from $(BUILD)/clang with ctest.
build-clang: fuzz-deps
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)/clang -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELORN_UNITY=OFF \
	  -DPELORN_SANITIZE=OFF -DPELORN_TESTS=ON
	cmake --build $(BUILD)/clang -j $(JOBS)

clean:
	rm -rf $(BUILD)
