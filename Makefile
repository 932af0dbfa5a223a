# make run   installs what is missing, builds and starts the editor
# make test  installs what is missing, builds and runs every test (also a sanitizer build of the plug-in)
# make install PREFIX=DIR   installs the build into DIR (default /usr/local)
# make deb   builds the Debian package build/dist/zord_VERSION_ARCH.deb
# make test-deb  builds it and checks it: lintian, the AppStream metainfo and the desktop entry (not in make test)
# make windows       cross-builds the plug-in qxpack.dll and qxhost.exe for 32-bit Windows (build-windows/bin)
# make test-windows  checks them under Wine against Linux: exports and imports, the qxhost scripts, the differential check
# make pot   regenerates the translation template; make po merges it into every language

BUILD      ?= build
ASAN_BUILD ?= build-asan
WINDOWS_BUILD   ?= build-windows
WINDOWS64_BUILD ?= build-windows64
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=
PREFIX     ?= /usr/local

.PHONY: all bootstrap configure build run test test-main test-asan asan-build clean pot po install deb test-deb \
	bootstrap-windows windows windows64 test-windows

all: build

bootstrap:
	@scripts/bootstrap

$(BUILD)/build.ninja: | bootstrap
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)

configure: bootstrap $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/bin/zord

$(ASAN_BUILD)/build.ninja: | bootstrap
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZORD_SANITIZE=ON -DZORD_BUILD_EDITOR=OFF

asan-build: bootstrap $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)

test-main: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: asan-build
	cd $(ASAN_BUILD) && ctest --output-on-failure -j $(JOBS)

test: test-main test-asan

install: build
	cmake --install $(BUILD) --prefix $(PREFIX) --strip

deb: build
	@scripts/bootstrap deb
	cd $(BUILD) && cpack

test-deb: deb
	lintian --fail-on error,warning $(BUILD)/dist/zord_*.deb
	appstreamcli validate --no-net data/org.varnok.zord.metainfo.xml
	desktop-file-validate data/zord.desktop

# The Windows builds: Debian's MinGW-w64, minizip and libdeflate from their Debian sources (fetched into
# $(WINDOWS_BUILD)/sources, never committed). The 64-bit build serves a Wine that runs 64-bit programs only.
bootstrap-windows: bootstrap
	@scripts/bootstrap windows

# The plug-in beside them gets the editor build's default package password (its bin/qxinstall.ini), so that it
# reads the packages that editor writes.
EDITOR_INSTALL_SETTINGS = -DZORD_EDITOR_INSTALL_SETTINGS=$(abspath $(BUILD))/bin/qxinstall.ini

$(WINDOWS_BUILD)/build.ninja: | bootstrap-windows $(BUILD)/build.ninja
	scripts/windows-sources $(WINDOWS_BUILD)/sources
	cmake -S . -B $(WINDOWS_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/windows/i686-w64-mingw32.cmake $(EDITOR_INSTALL_SETTINGS) $(CMAKE_ARGS)

$(WINDOWS64_BUILD)/build.ninja: | $(WINDOWS_BUILD)/build.ninja
	cmake -S . -B $(WINDOWS64_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=cmake/windows/x86_64-w64-mingw32.cmake \
	  -DZORD_WINDOWS_SOURCES=$(abspath $(WINDOWS_BUILD))/sources $(EDITOR_INSTALL_SETTINGS) $(CMAKE_ARGS)

windows: bootstrap-windows $(WINDOWS_BUILD)/build.ninja
	cmake --build $(WINDOWS_BUILD) -j $(JOBS) --target qxhost

windows64: bootstrap-windows $(WINDOWS64_BUILD)/build.ninja
	cmake --build $(WINDOWS64_BUILD) -j $(JOBS) --target qxhost

test-windows: windows windows64 configure
	cmake --build $(BUILD) -j $(JOBS) --target qxhost qxhost_corpus differential_check zord
	BUILD=$(abspath $(BUILD)) WINDOWS_BUILD=$(abspath $(WINDOWS_BUILD)) \
	  WINDOWS64_BUILD=$(abspath $(WINDOWS64_BUILD)) scripts/test-windows

# pot  extracts every translatable text of the code into the template locale/default/default.pot
# po   merges the templates into every language's .po (new texts arrive untranslated, to be filled in)
pot:
	scripts/catalogs template

po: pot
	scripts/catalogs merge

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(WINDOWS_BUILD) $(WINDOWS64_BUILD)
