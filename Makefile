# Two commands do everything on a fresh machine:
#   make demo   install, build, generate a sample home folder and run Vesklar on it
#   make test   install, build and run every test
BUILD ?= build
JOBS ?= $(shell nproc)
SAMPLE ?= sample-home
SAMPLE_MESSAGES ?= 60000
export QT_QPA_PLATFORM ?= offscreen

.PHONY: deps configure build test demo clean

deps:
	bash scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD) -G Ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

demo: build
	$(BUILD)/sample-home --out $(SAMPLE) --messages $(SAMPLE_MESSAGES) --seed 7
	HOME=$(abspath $(SAMPLE)) $(BUILD)/vesklar -dump

clean:
	rm -rf $(BUILD)
