# Torquel: one source tree, three builds.
#   build/linux  native: portable libraries, the torquel CLI, tests, benchmarks
#   build/win64  x86-64 Windows (mingw-w64): modules, programs, tests run under Wine
#   build/win32  x86 Windows (mingw-w64): modules and programs, checked statically

JOBS ?= $(shell nproc)
BUILD ?= build
NATIVE := $(BUILD)/linux
WIN64 := $(BUILD)/win64
WIN32 := $(BUILD)/win32
export WINEPREFIX := $(abspath $(WIN64))/wineprefix

.PHONY: all deps native win64 win32 test test-native test-windows demo clean

# win64 before win32: the x86 setup program carries the x86-64 module.
all: native win64 win32

deps:
	@tools/install-deps

$(NATIVE)/CMakeCache.txt:
	cmake -S . -B $(NATIVE) -DCMAKE_BUILD_TYPE=Release

$(WIN64)/CMakeCache.txt: | native
	cmake -S . -B $(WIN64) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-x86_64.cmake \
	  -DTORQUEL_HOST_TOOLS_DIR=$(abspath $(NATIVE))/tools \
	  '-DTORQUEL_PAYLOAD_X86=$(abspath $(WIN32))/plugin/host/Torquel.8bf'

$(WIN32)/CMakeCache.txt: | native
	cmake -S . -B $(WIN32) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake \
	  -DTORQUEL_HOST_TOOLS_DIR=$(abspath $(NATIVE))/tools \
	  '-DTORQUEL_PAYLOAD_X64=$(abspath $(WIN64))/plugin/host/Torquel(x64).8bf'

native: $(NATIVE)/CMakeCache.txt
	cmake --build $(NATIVE) -j $(JOBS)

win64: $(WIN64)/CMakeCache.txt native
	cmake --build $(WIN64) -j $(JOBS)

win32: $(WIN32)/CMakeCache.txt native
	cmake --build $(WIN32) -j $(JOBS)

test: deps
	$(MAKE) all
	$(MAKE) test-native
	$(MAKE) test-windows

test-native:
	cd $(NATIVE) && ctest --output-on-failure -j $(JOBS)

# One Xvfb display and one Wine server for the whole run; each test
# program prints its GoogleTest summary. The x86-64 setup program is rebuilt
# first: its payload takes the x86 module, which the win32 build made after it.
test-windows:
	cmake --build $(WIN64) --target torquel-setup setup_win32_test -j $(JOBS)
	tools/with-display tools/run-windows-tests $(WIN64)

demo: deps
	$(MAKE) native win64
	tools/demo $(NATIVE) $(WIN64)

# Render timings (native). BENCH_SIZES: any of 2mp, 12mp, dialog; the 12mp
# render takes minutes with the reference engine.
BENCH_SIZES ?= 2mp,dialog
.PHONY: bench
bench: $(NATIVE)/CMakeCache.txt
	cmake --build $(NATIVE) --target torquel_bench -j $(JOBS)
	$(NATIVE)/tools/bench/torquel_bench --sizes=$(BENCH_SIZES)

# torquel render as a whole (decode, render, encode) for a 12-megapixel JPEG
# and PNG, and a batch of 20 2-megapixel JPEGs, next to the engine's render
# alone, with peak memory.
.PHONY: bench-cli
bench-cli: $(NATIVE)/CMakeCache.txt
	cmake --build $(NATIVE) --target torquel_bench -j $(JOBS)
	$(NATIVE)/tools/bench/torquel_bench --cli

# The reference engine and every path of the fast engine side by side.
.PHONY: bench-compare
bench-compare: $(NATIVE)/CMakeCache.txt
	cmake --build $(NATIVE) --target torquel_bench -j $(JOBS)
	$(NATIVE)/tools/bench/torquel_bench --compare

# PNG previews of every skin picture, enlarged copies of the small ones and
# the overview sheet (docs/skin.png is a copy of sheet.png).
.PHONY: skin-preview
skin-preview: $(NATIVE)/CMakeCache.txt
	cmake --build $(NATIVE) --target skin-preview -j $(JOBS)
	@echo "skin previews in $(NATIVE)/skin-preview"

# The toolkit's gallery: the main dialog's layout on the skin, driven with
# mouse messages under Wine; screenshots in out/gallery (docs/gallery.png is
# a copy of one of them).
.PHONY: gallery
gallery: deps $(WIN64)/CMakeCache.txt
	cmake --build $(NATIVE) --target torquel-skin -j $(JOBS)
	cmake --build $(WIN64) --target torquel-gallery -j $(JOBS)
	mkdir -p out/gallery
	tools/with-display tools/wine-run $(WIN64)/tools/gallery/torquel-gallery.exe \
	  Z:$(abspath samples/chelsea.png) Z:$(abspath out/gallery)

# The command-line renderer and its manual page:
#   make install PREFIX=/usr/local DESTDIR=/tmp/stage
PREFIX ?= /usr/local
.PHONY: install
install: native
	DESTDIR=$(DESTDIR) cmake --install $(NATIVE) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) out
