# Torquel: one source tree, three builds.
#   build/linux  native: portable libraries, the torquel CLI, tests, benchmarks
#   build/win64  x86-64 Windows (mingw-w64): modules, programs, tests run under Wine
#   build/win32  x86 Windows (mingw-w64): modules and programs, checked statically

JOBS ?= $(shell nproc)
# Under `make -jN` the three builds share make's N job slots (their recipes
# are marked + so CMake's make joins make's job server); otherwise each
# build runs JOBS jobs.
BUILD_JOBS = $(if $(findstring jobserver-auth,$(MAKEFLAGS)),,-j $(JOBS))
BUILD ?= build
NATIVE := $(BUILD)/linux
WIN64 := $(BUILD)/win64
WIN32 := $(BUILD)/win32
export WINEPREFIX := $(abspath $(WIN64))/wineprefix
# The Debian 13 root (made by `make deps`) and the native tree built in it.
TRIXIE := $(BUILD)/trixie
TRIXIE_ROOT := $(TRIXIE)/root
TRIXIE_NATIVE := $(TRIXIE)/linux
# The native tree's GIMP 2.10 plug-in; the Debian 13 tree has no GIMP 2.10.
NATIVE_CONFIG ?= -DTORQUEL_GIMP=ON

.PHONY: all deps native win64-module win64 win32 setup64 test test-native test-windows test-x86 demo deb clean
.PHONY: trixie test-trixie

# The x86-64 tree's setup program and the tests that run it: left out of
# that tree's default build, since they need the x86 module.
SETUP64_TARGETS := torquel-setup setup_win32_test setup_dialog_test

# The builds' order, as `make -jN` follows it: the Windows builds run the
# native build's generators; the x86 setup program carries the x86-64
# module, so win32 waits for that module (win64-module), not for the whole
# x86-64 build; the x86-64 setup program (a test build) carries the x86
# module and is built in the x86-64 tree, so it comes after both (setup64).
all: native win64 win32 setup64

deps:
	@tools/install-deps
	@lanes/trixie-root $(TRIXIE_ROOT)

# The GIMP plug-in is part of the native build here: a missing libgimp is an
# error that `make deps` mends, never a silently smaller test run.
$(NATIVE)/CMakeCache.txt:
	cmake -S . -B $(NATIVE) -DCMAKE_BUILD_TYPE=Release $(NATIVE_CONFIG)

$(WIN64)/CMakeCache.txt: | native
	cmake -S . -B $(WIN64) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-x86_64.cmake \
	  -DTORQUEL_NATIVE_BUILD=$(abspath $(NATIVE)) \
	  '-DTORQUEL_PAYLOAD_X86=$(abspath $(WIN32))/plugin/host/Torquel.8bf'

$(WIN32)/CMakeCache.txt: | native
	cmake -S . -B $(WIN32) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake \
	  -DTORQUEL_NATIVE_BUILD=$(abspath $(NATIVE)) \
	  '-DTORQUEL_PAYLOAD_X64=$(abspath $(WIN64))/plugin/host/Torquel(x64).8bf'

native: $(NATIVE)/CMakeCache.txt
	+cmake --build $(NATIVE) $(BUILD_JOBS)

win64-module: $(WIN64)/CMakeCache.txt native
	+cmake --build $(WIN64) --target Torquel $(BUILD_JOBS)

win64: win64-module
	+cmake --build $(WIN64) $(BUILD_JOBS)

win32: $(WIN32)/CMakeCache.txt native win64-module
	+cmake --build $(WIN32) $(BUILD_JOBS)

setup64: win32 win64
	+cmake --build $(WIN64) --target $(SETUP64_TARGETS) $(BUILD_JOBS)

test: deps
	$(MAKE) all
	$(MAKE) test-native
	$(MAKE) test-trixie
	$(MAKE) test-windows

test-native:
	cd $(NATIVE) && ctest --output-on-failure -j $(JOBS)

# The core, the CLI, the GEGL operation and the native tests built with
# Debian 13's compiler and libraries, inside the root `make deps` made; then
# its native tests there, GIMP 3's among them (but the checks of the Windows
# modules, which the Debian 12 tree runs).
trixie:
	@lanes/timed "the Debian 13 build" lanes/in-trixie $(TRIXIE_ROOT) sh -c '\
	  cmake -S . -B $(TRIXIE_NATIVE) -DCMAKE_BUILD_TYPE=Release -DTORQUEL_GIMP=OFF -DTORQUEL_GIMP3=ON >/dev/null && \
	  cmake --build $(TRIXIE_NATIVE) -j $(JOBS)'

test-trixie: trixie
	@lanes/timed "the Debian 13 tests" lanes/in-trixie $(TRIXIE_ROOT) \
	  sh -c 'cd $(TRIXIE_NATIVE) && ctest --output-on-failure -j $(JOBS) -E "ModuleCheck|ModulePair"'

# One Xvfb display and one Wine server for the whole run; each test
# program prints its GoogleTest summary. The x86-64 setup program is rebuilt
# first: its payload takes the x86 module, which the win32 build made after it.
# Then the dialogs again at 200 % (every test of the main dialog, the save
# dialog and the setup program) and at 150 % (their sizes and looks), each
# in a prefix of its own on a screen large enough for them.
SCALED_SCREEN := 2560x1600
SCALED_DIALOG_CHECKS := *MainWindowAndItsElements*:*SaveReplaceAndDeleteUserPresets*
SCALED_SETUP_CHECKS := *WindowIsTheSkinAlone*:*InstallsBothBuilds*
test-windows:
	+cmake --build $(WIN64) --target $(SETUP64_TARGETS) $(BUILD_JOBS)
	lanes/with-display lanes/run-windows-tests $(WIN64)
	TORQUEL_SCREEN=$(SCALED_SCREEN) lanes/with-display lanes/run-scaled-windows-tests $(WIN64) 192
	TORQUEL_SCREEN=$(SCALED_SCREEN) lanes/with-display lanes/run-scaled-windows-tests $(WIN64) 144 \
	  '$(SCALED_DIALOG_CHECKS)' '$(SCALED_SETUP_CHECKS)'

# The x86 build's programs executed: torquel.exe, Torquel.8bf through the x86
# torquel-host, Torquel Setup.exe and the x86 test programs, in the x86 lane
# (32-bit Wine under qemu's i386 user-mode emulation, set up once from
# ../shared/x86-lane into $(BUILD)/x86-lane).
test-x86: deps
	$(MAKE) all
	+cmake --build $(WIN64) --target torquel-setup setup_dialog_test $(BUILD_JOBS)
	lanes/test-x86 $(BUILD)

demo: deps
	$(MAKE) native win64
	tools/demo $(NATIVE) $(WIN64)

# Render timings (native). BENCH_SIZES: any of 2mp, 12mp, dialog; the 12mp
# render takes minutes with the reference engine.
BENCH_SIZES ?= 2mp,dialog
.PHONY: bench
bench: $(NATIVE)/CMakeCache.txt
	+cmake --build $(NATIVE) --target torquel_bench $(BUILD_JOBS)
	$(NATIVE)/bench/torquel_bench --sizes=$(BENCH_SIZES)
	$(NATIVE)/bench/torquel_bench --drag
	$(NATIVE)/bench/torquel_bench --detail

# torquel render as a whole (decode, render, encode) for a 12-megapixel JPEG
# and PNG, and a batch of 20 2-megapixel JPEGs, next to the engine's render
# alone, with peak memory.
.PHONY: bench-cli
bench-cli: $(NATIVE)/CMakeCache.txt
	+cmake --build $(NATIVE) --target torquel_bench $(BUILD_JOBS)
	$(NATIVE)/bench/torquel_bench --cli

# The reference engine and every path of the fast engine side by side.
.PHONY: bench-compare
bench-compare: $(NATIVE)/CMakeCache.txt
	+cmake --build $(NATIVE) --target torquel_bench $(BUILD_JOBS)
	$(NATIVE)/bench/torquel_bench --compare

# A picture beyond 2 GB through the filter's selectors with the fast engine,
# checked on sample windows against the reference engine. Needs about
# 19 bytes of work buffers per pixel besides the picture and its output:
# some 18 GB for the default 30000 x 24000 x 3. SOAK_SIZE=WIDTHxHEIGHT,
# SOAK_PLANES=3|4, SOAK_DEPTH=8|16 (16: a host's 16-bit document, whose
# picture and output take twice the bytes and whose 8-bit copy adds one a
# sample: some 25 GB for the default size).
SOAK_SIZE ?= 30000x24000
SOAK_PLANES ?= 3
SOAK_DEPTH ?= 8
.PHONY: soak
soak: $(NATIVE)/CMakeCache.txt
	+cmake --build $(NATIVE) --target torquel_soak $(BUILD_JOBS)
	$(NATIVE)/bench/torquel_soak $(SOAK_SIZE) --planes=$(SOAK_PLANES) --depth=$(SOAK_DEPTH)

# PNG previews of every skin picture, enlarged copies of the small ones and
# the overview sheet (docs/skin.png is a copy of sheet.png).
.PHONY: skin-preview
skin-preview: $(NATIVE)/CMakeCache.txt
	+cmake --build $(NATIVE) --target skin-preview $(BUILD_JOBS)
	@echo "skin previews in $(NATIVE)/skin-preview"

# The toolkit's gallery: the main dialog's layout on the skin, driven with
# mouse messages under Wine; screenshots in out/gallery (docs/gallery.png is
# a copy of one of them).
.PHONY: gallery
gallery: deps $(WIN64)/CMakeCache.txt
	+cmake --build $(NATIVE) --target torquel-skin $(BUILD_JOBS)
	+cmake --build $(WIN64) --target torquel-gallery $(BUILD_JOBS)
	mkdir -p out/gallery
	lanes/with-display lanes/wine-run $(WIN64)/testhost/gallery/torquel-gallery.exe \
	  Z:$(abspath samples/chelsea.png) Z:$(abspath out/gallery)

# Torquel for the current user in each GIMP this machine has: for GIMP 2.10
# the plug-in, in the folder it reads ($GIMP2_DIRECTORY, else
# ~/.config/GIMP/2.10): plug-ins/plug-in-torquel/; for GIMP 3 the GEGL
# operation, built in $(GIMP3_NATIVE) against this machine's GEGL, in
# ~/.local/share/gegl-0.4/plug-ins (it brings its presets into GIMP's
# filter dialog itself).
GIMP3_NATIVE := $(BUILD)/gimp3
.PHONY: install-gimp
install-gimp:
	@command -v gimp-2.10 >/dev/null || command -v gimp-3.0 >/dev/null || \
	  { echo "install-gimp: neither GIMP 2.10 nor GIMP 3 is installed" >&2; exit 1; }
	@if command -v gimp-2.10 >/dev/null; then \
	  $(MAKE) --no-print-directory $(NATIVE)/CMakeCache.txt && \
	  cmake --build $(NATIVE) --target plug-in-torquel $(BUILD_JOBS) && \
	  tools/install-gimp-plugin $(NATIVE)/plugin-gimp/plug-in-torquel; fi
	@if command -v gimp-3.0 >/dev/null; then \
	  cmake -S . -B $(GIMP3_NATIVE) -DCMAKE_BUILD_TYPE=Release -DTORQUEL_GIMP=OFF -DTORQUEL_GIMP3=ON >/dev/null && \
	  cmake --build $(GIMP3_NATIVE) --target torquel-torsion $(BUILD_JOBS) && \
	  tools/install-gimp3-operation $(GIMP3_NATIVE)/gegl-op/module/torquel-torsion.so; fi

# The command-line renderer and its manual page:
#   make install PREFIX=/usr/local DESTDIR=/tmp/stage
PREFIX ?= /usr/local
.PHONY: install
install: native
	DESTDIR=$(DESTDIR) cmake --install $(NATIVE) --prefix $(PREFIX)

# The Debian packages of torquel and the GIMP shell, each checked by
# lintian: for Debian 12, torquel and (with the GIMP 2.10 plug-in)
# torquel-gimp in $(NATIVE)/package; for Debian 13, built in its root,
# torquel and (with the GEGL operation for GIMP 3) torquel-gimp in
# $(TRIXIE_NATIVE)/package.
#   apt install ./build/linux/package/torquel*.deb          (Debian 12)
#   apt install ./build/trixie/linux/package/torquel*.deb   (Debian 13)
deb: deps native trixie
	rm -f $(NATIVE)/package/torquel_*.deb $(NATIVE)/package/torquel-gimp_*.deb
	cd $(NATIVE) && cpack -G DEB
	lintian --fail-on error $(NATIVE)/package/torquel_*.deb $(wildcard $(NATIVE)/package/torquel-gimp_*.deb)
	lanes/in-trixie $(TRIXIE_ROOT) sh -c 'rm -f $(TRIXIE_NATIVE)/package/torquel*.deb && \
	  cd $(TRIXIE_NATIVE) && cpack -G DEB && lintian --fail-on error package/torquel*.deb'

# The native tree under AddressSanitizer and UndefinedBehaviorSanitizer,
# every native test; then the thread pool and the fast engine's test, and two
# renders at once on two threads, under ThreadSanitizer. Any report fails the run. The check of the built Windows
# modules reads the Windows builds' files, the package is made from the
# plain build, and the GIMP plug-in runs inside GIMP, whose own libraries
# the leak checker would report: all three stay with `make test`.
CHECK := $(BUILD)/check
TSAN := $(BUILD)/tsan
SANITIZE_FLAGS := -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
TSAN_FLAGS := -fsanitize=thread
# Allocation that fails returns null, as without the sanitizer: the tests
# check that an impossible size is refused.
export ASAN_OPTIONS ?= detect_leaks=1:allocator_may_return_null=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS ?= print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS ?= halt_on_error=1:second_deadlock_stack=1
.PHONY: check check-asan check-tsan

$(CHECK)/CMakeCache.txt:
	cmake -S . -B $(CHECK) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_C_FLAGS="$(SANITIZE_FLAGS)" -DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE_FLAGS)"

$(TSAN)/CMakeCache.txt:
	cmake -S . -B $(TSAN) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_C_FLAGS="$(TSAN_FLAGS)" -DCMAKE_CXX_FLAGS="$(TSAN_FLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$(TSAN_FLAGS)"

check: deps
	$(MAKE) check-asan
	$(MAKE) check-tsan

check-asan: $(CHECK)/CMakeCache.txt
	+cmake --build $(CHECK) $(BUILD_JOBS)
	cd $(CHECK) && ctest --output-on-failure -j $(JOBS) -E 'ModuleCheck|ModulePair|Package|GimpPlugin'

check-tsan: $(TSAN)/CMakeCache.txt
	+cmake --build $(TSAN) --target fast_engine_test concurrent_render_test $(BUILD_JOBS)
	$(TSAN)/engine/fast/fast_engine_test
	$(TSAN)/engine/concurrent_render_test

# Every fuzz target for FUZZ_SECONDS each, from its seed corpus in
# fuzz/corpus; any crash, sanitizer report, leak or time-out fails the run
# and leaves the input in $(FUZZ)/findings.
FUZZ := $(BUILD)/fuzz
FUZZ_SECONDS ?= 60
FUZZ_FLAGS := -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g
.PHONY: fuzz fuzz-build

$(FUZZ)/CMakeCache.txt:
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -DCMAKE_BUILD_TYPE=Release -DTORQUEL_FUZZ=ON \
	  -DCMAKE_C_FLAGS="$(FUZZ_FLAGS)" -DCMAKE_CXX_FLAGS="$(FUZZ_FLAGS)"

fuzz-build: $(FUZZ)/CMakeCache.txt
	+cmake --build $(FUZZ) --target fuzz-targets $(BUILD_JOBS)

fuzz:
	@tools/install-deps fuzz
	$(MAKE) fuzz-build
	lanes/run-fuzz $(FUZZ) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) out
