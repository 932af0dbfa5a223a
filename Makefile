# make run   installs what is missing, builds and starts the editor
# make test  installs what is missing, builds and runs every test (also a sanitizer build of the plug-in)
# make pot   regenerates the translation template; make po merges it into every language

BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: all bootstrap configure build run test test-main test-asan asan-build clean pot po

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

# pot  extracts every translatable text of the code into the template locale/default/default.pot
# po   merges the templates into every language's .po (new texts arrive untranslated, to be filled in)
pot:
	scripts/catalogs template

po: pot
	scripts/catalogs merge

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
