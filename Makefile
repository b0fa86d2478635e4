# Porcelain over the CMake presets (host, win32, win64, fuzz).
#
#   make run    build the 64-bit vantrel.exe and start it under Wine (on a
#               virtual display, leaving build/vantrel.png, when there is no
#               DISPLAY); SCALE=125, 150 or 200 runs it at that display scale
#               (the picture is then build/vantrel-SCALE.png), CODEPAGE=936
#               as on a Chinese system (build/vantrel-936.png)
#   make test   build everything and run every test, the Wine ones included
#   make deps   install the Debian packages that are missing (as root, or
#               through sudo)
#   make build  configure and build the four presets
#   make fuzz   fuzz the program on the simulated desktop for FUZZ_SECONDS
#               (default 600), starting from fuzz/corpus
#   make dist   build dist/vantrel-VERSION-win32.zip, -win64.zip, SHA256SUMS
#   make test32 run the Wine tests against the 32-bit exe inside an emulated
#               Debian machine (made once into build/guest32, about 9 GB)

PRESETS := host win32 win64 fuzz
FUZZ_SECONDS ?= 600
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

# What the build, the tests and `make run` use on a Debian machine. `locales`
# holds the definitions the Wine tests of code page 936 build zh_CN.GBK from;
# they draw Chinese text in WenQuanYi Zen Hei, and a GUI font of another height
# in DejaVu Sans, both found by Wine through fontconfig.
APT_PACKAGES := cmake ninja-build g++ libgtest-dev libbenchmark-dev \
                g++-mingw-w64-i686 g++-mingw-w64-x86-64 \
                wine64 xvfb xdotool xclip x11-utils imagemagick python3 stress-ng \
                clang libclang-rt-14-dev locales fontconfig fonts-wqy-zenhei fonts-dejavu-core
# What `make test32` needs besides: the emulator, and what makes its guest.
TEST32_PACKAGES := qemu-system-x86 debootstrap e2fsprogs coreutils

.PHONY: all deps build $(addprefix build-,$(PRESETS)) build-win64-timing test run fuzz dist \
        clean help bench test32

all: build

help:
	@sed -n '3,18s/^# \{0,1\}//p' Makefile

deps:
	@missing=""; \
	for p in $(APT_PACKAGES); do \
	  dpkg-query -W -f='$${Status}\n' "$$p" 2>/dev/null | grep -qx 'install ok installed' \
	    || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  sudo=""; [ "$$(id -u)" -eq 0 ] || sudo=sudo; \
	  $$sudo apt-get update -q && \
	  DEBIAN_FRONTEND=noninteractive $$sudo apt-get install -y -q$$missing; \
	fi

build: $(addprefix build-,$(PRESETS))

$(addprefix build-,$(PRESETS)) build-win64-timing: build-%:
	cmake --preset $*
	cmake --build --preset $* -j $(JOBS)

test: deps
	$(MAKE) --no-print-directory build
	ctest --preset host -j $(JOBS)

run: deps
	$(MAKE) --no-print-directory build-win64
	python3 e2e/show.py $(if $(SCALE),--scale $(SCALE)) $(if $(CODEPAGE),--code-page $(CODEPAGE))

# New inputs go to build/fuzz/fuzz-corpus; what breaks a check, to
# build/fuzz/fuzz-artifacts (replay: build/fuzz/vantrel_fuzz FILE).
fuzz: deps
	$(MAKE) --no-print-directory build-fuzz
	build/fuzz/vantrel_fuzz -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	  -artifact_prefix=build/fuzz/fuzz-artifacts/ build/fuzz/fuzz-corpus fuzz/corpus

dist: deps
	python3 tools/dist.py

# The win32 build's Wine tests, run where 32-bit code can run: Wine inside a
# Debian guest on qemu's software emulation (not part of `make test`; the
# first run makes the guest, about 15 minutes, later runs reuse it). What it
# runs and its figures: docs/reliability.md.
test32:
	$(MAKE) --no-print-directory deps APT_PACKAGES="$(APT_PACKAGES) $(TEST32_PACKAGES)"
	$(MAKE) --no-print-directory build-win32
	python3 tools/test32.py

# Benchmarks against memcpy, the job's floor and a minimal program of ours (not
# part of `make test`, about 15 minutes): the tables, also written to
# build/bench.md. win64-timing is the timing build the start-up and paste
# figures under Wine come from; it is never shipped.
bench: deps
	$(MAKE) --no-print-directory build-win32 build-win64 build-win64-timing
	cmake --preset bench
	cmake --build --preset bench -j $(JOBS)
	python3 bench/run.py

clean:
	rm -rf build
