# Two commands do everything on a fresh machine:
#   make demo   install, build the program and the sample-home tool, generate a sample home
#               folder and open Vesklar on it
#   make test   install, build everything and run every test
#   make clang  build every target with clang as well, in $(CLANG_BUILD), warnings as errors
#   make fuzz   build the libFuzzer targets with clang and run each for FUZZ_SECONDS
#   make sanitize   build with AddressSanitizer and UBSan and run every test, then build with
#               ThreadSanitizer and run the engine, state and story tests
BUILD ?= build
JOBS ?= $(shell nproc)
SAMPLE ?= sample-home
SAMPLE_MESSAGES ?= 60000
CLANG_BUILD ?= build-clang
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 120
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
SUPPRESSIONS = $(CURDIR)/cmake/sanitizers

.PHONY: deps configure build test demo clang fuzz sanitize clean

deps:
	bash scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The tests need no display; the demo uses whichever the machine has.
test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

# Only what the demo runs: the program and the sample-home tool.
demo: configure
	cmake --build $(BUILD) -j $(JOBS) --target vesklar sample-home
	BUILD=$(BUILD) SAMPLE=$(SAMPLE) SAMPLE_MESSAGES=$(SAMPLE_MESSAGES) bash scripts/demo

# The oldest clang the project supports (Debian 12's 14) builds what gcc builds. No debug
# information and no optimisation: the build only has to compile, and be quick about it.
clang:
	bash scripts/install-deps --clang
	cmake -S . -B $(CLANG_BUILD) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
	    -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DVESKLAR_WARNINGS_AS_ERRORS=ON
	cmake --build $(CLANG_BUILD) -j $(JOBS)

# The seed corpus comes from the normal build (the fixture builders); the fuzzers keep what they
# find in $(FUZZ_BUILD)/corpus and write failing inputs to $(FUZZ_BUILD)/artifacts.
fuzz: build
	bash scripts/install-deps --fuzz
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DVESKLAR_FUZZ=ON -DVESKLAR_BUILD_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_report_json fuzz_attributed_body
	$(BUILD)/fuzz_seeds $(FUZZ_BUILD)/seeds
	mkdir -p $(FUZZ_BUILD)/artifacts
	for t in report_json attributed_body; do \
	    mkdir -p $(FUZZ_BUILD)/corpus/$$t && \
	    $(FUZZ_BUILD)/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 \
	        -dict=fuzz/$$t.dict -artifact_prefix=$(FUZZ_BUILD)/artifacts/$$t- \
	        $(FUZZ_BUILD)/corpus/$$t $(FUZZ_BUILD)/seeds/$$t || exit 1; \
	done

# Any report fails the test that made it. The system's libraries are not instrumented: the
# suppression files name what they do on their own, never our code.
sanitize: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DVESKLAR_SANITIZE=address,undefined
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && QT_QPA_PLATFORM=offscreen \
	    ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
	    LSAN_OPTIONS=suppressions=$(SUPPRESSIONS)/lsan.supp:print_suppressions=0 \
	    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$(SUPPRESSIONS)/ubsan.supp \
	    ctest --output-on-failure -j $(JOBS)
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DVESKLAR_SANITIZE=thread
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target test_engine test_state test_story
	cd $(TSAN_BUILD) && QT_QPA_PLATFORM=offscreen \
	    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$(SUPPRESSIONS)/tsan.supp \
	    ctest --output-on-failure -j $(JOBS) -L '^(engine|state|story)$$'

clean:
	rm -rf $(BUILD) $(CLANG_BUILD) $(FUZZ_BUILD) $(ASAN_BUILD) $(TSAN_BUILD)
