# Two commands do everything on a fresh machine:
#   make demo   install, build, generate a sample home folder and open Vesklar on it
#   make test   install, build and run every test
BUILD ?= build
JOBS ?= $(shell nproc)
SAMPLE ?= sample-home
SAMPLE_MESSAGES ?= 60000

.PHONY: deps configure build test demo clean

deps:
	bash scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The tests need no display; the demo uses whichever the machine has.
test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

demo: build
	BUILD=$(BUILD) SAMPLE=$(SAMPLE) SAMPLE_MESSAGES=$(SAMPLE_MESSAGES) bash scripts/demo

clean:
	rm -rf $(BUILD)
