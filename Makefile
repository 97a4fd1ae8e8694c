# Urbis — the two commands that matter:
#   make run   set everything up and start the program on the demo city
#   make test  set everything up and run every test
BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_FUZZ ?= build-fuzz
JOBS       ?= $(shell nproc)

.PHONY: all setup setup-test build build-tests run test package test-asan fuzz bench clean

all: build

# What building and running need; the tests add their own (setup.sh says
# which packages to install when it may not install them itself).
setup:
	@bash scripts/setup.sh run
setup-test:
	@bash scripts/setup.sh test

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: setup $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# The same build folder with the tests and benchmarks switched on.
build-tests: setup-test $(BUILD)/build.ninja
	cmake -S . -B $(BUILD) -DURBIS_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)

# The demo city (Astana, from OpenStreetMap) is built once into
# $(BUILD)/demo/city and placed beside the program, which then starts on it.
# Without a display the program makes a virtual one and says where a VNC
# viewer finds it (127.0.0.1:5900).
run: build
	bash scripts/demo-city.sh $(BUILD)
	$(BUILD)/bin/urbis

test: build-tests
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# A Debian package (urbis_VERSION-REVISION_ARCH.deb in $(BUILD)) with the demo
# city, checked by lintian:
# apt install ./$(BUILD)/urbis_*.deb
package: build setup-test
	bash scripts/demo-city.sh $(BUILD)
	cd $(BUILD) && cpack -G DEB
	lintian --fail-on error,warning $(BUILD)/urbis_*.deb

test-asan: setup-test
	cmake -S . -B $(BUILD_ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DURBIS_SANITIZE=ON -DURBIS_TESTS=ON -DURBIS_BENCH=OFF
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	# intercept_tls_get_addr=0: LeakSanitizer misreads the dynamic TLS of
	# libraries loaded at run time on Debian 12 ("Tracer caught signal 11"
	# after a passing test); leaks are still found.
	cd $(BUILD_ASAN) && ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp \
	  UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

# Every fuzz target for FUZZ_SECONDS each (libFuzzer, clang).
FUZZ_SECONDS ?= 60
fuzz: setup-test
	cmake -S . -B $(BUILD_FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DURBIS_FUZZ=ON \
	      -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang
	cmake --build $(BUILD_FUZZ) -j $(JOBS)
	bash scripts/run-fuzzers.sh $(BUILD_FUZZ) $(FUZZ_SECONDS)

bench: build-tests
	bash scripts/setup.sh bench
	bash scripts/demo-city.sh $(BUILD)
	$(BUILD)/bin/bench_map_load
	$(BUILD)/bin/bench_map_find
	QT_QPA_PLATFORM=offscreen URBIS_CITY=$(BUILD)/demo/city $(BUILD)/bin/bench_map_render
	QT_QPA_PLATFORM=offscreen URBIS_CITY=$(BUILD)/demo/city $(BUILD)/bin/bench_map_print
	QT_QPA_PLATFORM=offscreen URBIS_CITY=$(BUILD)/demo/city $(BUILD)/bin/bench_map_focus
	QT_QPA_PLATFORM=offscreen $(BUILD)/bin/bench_data_open
	QT_QPA_PLATFORM=offscreen $(BUILD)/bin/bench_directory_search
	QT_QPA_PLATFORM=offscreen $(BUILD)/bin/bench_directory_views
	QT_QPA_PLATFORM=offscreen $(BUILD)/bin/bench_estate_search
	QT_QPA_PLATFORM=offscreen $(BUILD)/bin/bench_directory_list
	QT_QPA_PLATFORM=offscreen $(BUILD)/bin/bench_transport_trips
	QT_QPA_PLATFORM=offscreen URBIS_CITY=$(BUILD)/demo/city $(BUILD)/bin/bench_program_start

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_FUZZ)
