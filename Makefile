# The user's entry point: `make install` and `make test` (see README.md).
SHELL := /bin/bash
JOBS ?= $(shell nproc)
BUILD_DEPS := build-essential cmake pkg-config nlohmann-json3-dev libspdlog-dev libfmt-dev libboost-dev libxsimd-dev libx11-dev libgl-dev \
	dpkg-dev libcli11-dev libsndfile1-dev lv2-dev libebur128-dev libsoxr-dev
# The Windows DLL: Debian's MinGW-w64 (the -posix thread model) and the same
# header-only libraries; its tests run under Wine, GoogleTest built from source.
WINDOWS_DEPS := cmake make dpkg-dev g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
	nlohmann-json3-dev libspdlog-dev libfmt-dev libboost-dev libxsimd-dev
# Wine only recommends the X libraries its display driver loads; child OpenGL
# windows need XComposite, so they are named here.
WINE_TEST_DEPS := googletest wine wine64 xvfb xauth libgl1 libgl1-mesa-dri libxcomposite1 libxcursor1 libxfixes3 \
	libxi6 libxinerama1 libxrandr2 libxrender1 libxxf86vm1
# The LV2 tests: lilv for the test host, its lv2info and lv2apply, sord_validate.
LV2_TEST_DEPS := liblilv-dev lilv-utils sordi
TEST_DEPS := $(BUILD_DEPS) libgtest-dev libbenchmark-dev clang libclang-rt-14-dev libxtst-dev libxdamage-dev libpng-dev xvfb xauth libgl1-mesa-dri \
	$(LV2_TEST_DEPS) $(WINDOWS_DEPS) $(WINE_TEST_DEPS)
CMAKE_GEN := -G "Unix Makefiles"
WINDOWS_TOOLCHAIN := -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
WINDOWS_DIST := dist/windows-x86_64

.PHONY: all install test deps test-deps windows-deps third-party release windows bench check-format clean

all: release

deps:
	@scripts/install_deps.sh $(BUILD_DEPS) libbenchmark-dev

test-deps:
	@scripts/install_deps.sh $(TEST_DEPS)

windows-deps:
	@scripts/install_deps.sh $(WINDOWS_DEPS)

# Dear ImGui (Debian source package) and the editor's face (npm), fetched into
# build/third_party once.
third-party:
	@scripts/fetch_imgui.sh build/third_party/imgui
	@scripts/fetch_font.sh build/third_party/font

release: deps third-party
	cmake -S . -B build/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF
	cmake --build build/release -j$(JOBS) -- --no-print-directory

bench: release
	build/release/bench/host_process_bench --benchmark_counters_tabular=true
	build/release/bench/process_bench --benchmark_counters_tabular=true
	build/release/bench/editor_bench --benchmark_counters_tabular=true
	build/release/bench/render_bench

# The Windows x86-64 plug-in, cross-built: dist/windows-x86_64 holds
# tarnwick.clap and the tarnwick.vst3 bundle, ready to copy to a Windows machine.
windows: windows-deps third-party
	cmake -S . -B build/windows-release $(CMAKE_GEN) $(WINDOWS_TOOLCHAIN) -DCMAKE_BUILD_TYPE=Release \
		-DTARNWICK_TESTS=OFF -DTARNWICK_BENCH=OFF
	cmake --build build/windows-release -j$(JOBS) -- --no-print-directory
	rm -rf $(WINDOWS_DIST)
	mkdir -p $(WINDOWS_DIST)
	cp build/windows-release/tarnwick.clap build/windows-release/tarnwick-font-license.txt \
		build/windows-release/tarnwick-imgui-license.txt $(WINDOWS_DIST)/
	cp -r build/windows-release/tarnwick.vst3 $(WINDOWS_DIST)/
	@echo "Windows plug-in: $(WINDOWS_DIST)/tarnwick.clap and $(WINDOWS_DIST)/tarnwick.vst3"

CLAP_DIR ?= $(HOME)/.clap
VST3_DIR ?= $(HOME)/.vst3
LV2_DIR ?= $(HOME)/.lv2
BIN_DIR ?= $(HOME)/.local/bin

install: release
	mkdir -p "$(CLAP_DIR)" "$(VST3_DIR)" "$(LV2_DIR)"
	install -m 755 build/release/tarnwick.so "$(CLAP_DIR)/tarnwick.clap"
	install -m 644 build/release/tarnwick-font-license.txt build/release/tarnwick-imgui-license.txt "$(CLAP_DIR)/"
	rm -rf "$(VST3_DIR)/tarnwick.vst3"
	cp -r build/release/tarnwick.vst3 "$(VST3_DIR)/tarnwick.vst3"
	rm -rf "$(LV2_DIR)/tarnwick.lv2"
	cp -r build/release/tarnwick.lv2 "$(LV2_DIR)/tarnwick.lv2"
	@echo "Installed the CLAP plug-in: $(CLAP_DIR)/tarnwick.clap"
	@echo "Installed the VST3 plug-in: $(VST3_DIR)/tarnwick.vst3"
	@echo "Installed the LV2 plug-in: $(LV2_DIR)/tarnwick.lv2"
	mkdir -p "$(BIN_DIR)"
	install -m 755 build/release/render/tarnwick-render "$(BIN_DIR)/tarnwick-render"
	@echo "Installed the renderer: $(BIN_DIR)/tarnwick-render"
	@case ":$$PATH:" in *":$(BIN_DIR):"*) ;; *) echo "Add $(BIN_DIR) to your PATH to run tarnwick-render by name.";; esac

test: test-deps third-party
	@echo "== Build with warnings as errors, run the suite"
	cmake -S . -B build/test $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_WERROR=ON -DTARNWICK_BENCH=ON
	cmake --build build/test -j$(JOBS) -- --no-print-directory
	cd build/test && ctest --output-on-failure -j$(JOBS)
	@echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
	cmake -S . -B build/asan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_WERROR=ON -DTARNWICK_SANITIZE=address,undefined
	cmake --build build/asan -j$(JOBS) -- --no-print-directory
	cd build/asan && ctest --output-on-failure -j$(JOBS)
	@echo "== ThreadSanitizer, concurrent tests"
	cmake -S . -B build/tsan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_WERROR=ON -DTARNWICK_SANITIZE=thread
	cmake --build build/tsan -j$(JOBS) --target concurrency_test -- --no-print-directory
	cd build/tsan && ctest --output-on-failure -j$(JOBS) -L concurrent
	@echo "== Fuzz the state reader and the text parsers briefly (libFuzzer)"
	cmake -S . -B build/fuzz $(CMAKE_GEN) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_FUZZ=ON -DTARNWICK_TESTS=OFF -DTARNWICK_BENCH=OFF
	cmake --build build/fuzz -j$(JOBS) --target state_fuzz text_fuzz vst3_state_fuzz -- --no-print-directory
	cd build/fuzz && ctest --output-on-failure -j$(JOBS) -L fuzz
	@echo "== Windows DLL (MinGW-w64), its suite under Wine"
	cmake -S . -B build/windows-test $(CMAKE_GEN) $(WINDOWS_TOOLCHAIN) -DCMAKE_BUILD_TYPE=Release -DTARNWICK_WERROR=ON \
		-DTARNWICK_BENCH=OFF -DTARNWICK_LINUX_DIGEST_DIR=$(CURDIR)/build/test/tests
	cmake --build build/windows-test -j$(JOBS) -- --no-print-directory
	scripts/with_wine.sh build/windows-test/wine ctest --test-dir build/windows-test --output-on-failure -j$(JOBS)

clean:
	rm -rf build dist
