# Entry points. `make test` and `make run` do all set-up on a fresh Debian machine themselves.
#   make test   install what is missing, build every configuration, run every test
#   make run    install what is missing, build SETUP.exe and show it under Wine with a demo game
#   make dist   release executables of both Windows builds with their SHA-256 list; see
#               docs/releasing.md (SETUP_DEMO_RELEASE=1, SETUP_SIGN_PKCS12=..., passed on to
#               make-dist.sh)

SHELL := /bin/bash
.SHELLFLAGS := -euo pipefail -c
# The order of the builds in make test: the Windows configurations first, whose tests take longest
# and run beside the builds that follow (scripts/test-all.sh).
PRESETS_RUN := win64 win32 native native-asan fuzz

.PHONY: all bootstrap build test run dist clean $(addprefix build-,$(PRESETS_RUN)) $(addprefix test-,$(PRESETS_RUN))

all: build

bootstrap:
	@scripts/bootstrap.sh

# Static pattern rules: make skips implicit (pattern) rules for phony targets, so a plain
# "build-%:" rule would never run for them.
$(addprefix build-,$(PRESETS_RUN)): build-%: bootstrap
	cmake --preset $* >/dev/null
	cmake --build --preset $*

build: $(addprefix build-,$(PRESETS_RUN))

# Every Windows test makes its own X display (scripts/wine-run.sh), so ctest runs as it is.
$(addprefix test-,$(PRESETS_RUN)): test-%: build-%
	ctest --preset $*

# Each configuration's tests beside the builds that follow and the other test runs.
test: bootstrap
	scripts/test-all.sh $(PRESETS_RUN)

run: build-win64
	scripts/run-demo.sh build/win64

dist: build-win64 build-win32
	scripts/make-dist.sh

clean:
	rm -rf build dist
