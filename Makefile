# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: 2026 Vontair
# The user's entry point: `make install` and `make test` (see README.md and docs/development.md).
SHELL := /bin/bash
JOBS ?= $(shell nproc)
BUILD_DEPS := build-essential cmake pkg-config nlohmann-json3-dev libspdlog-dev libfmt-dev libboost-dev libxsimd-dev libx11-dev libgl-dev \
	dpkg-dev libcli11-dev libsndfile1-dev lv2-dev libebur128-dev libsoxr-dev
# The Windows DLL: Debian's MinGW-w64 (the -posix thread model) and the same
# header-only libraries; its tests run under Wine, GoogleTest built from source.
# The renderer's libraries are cross-built from Debian's source packages
# (scripts/mingw_libs.sh; LAME and opus with autotools).
WINDOWS_DEPS := cmake make dpkg-dev g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
	nlohmann-json3-dev libspdlog-dev libfmt-dev libboost-dev libxsimd-dev libcli11-dev pkg-config
# Wine only recommends the X libraries its display driver loads; child OpenGL
# windows need XComposite, so they are named here.
WINE_TEST_DEPS := googletest wine wine64 xvfb xauth libgl1 libgl1-mesa-dri libxcomposite1 libxcursor1 libxfixes3 \
	libxi6 libxinerama1 libxrandr2 libxrender1 libxxf86vm1
# The LV2 tests: lilv for the test host, its lv2info and lv2apply, sord_validate.
LV2_TEST_DEPS := liblilv-dev lilv-utils sordi
# The Windows archive is a zip; every release form carries the manual as
# HTML, made with pandoc (scripts/docs/html.sh).
MANUAL_DEPS := pandoc
DIST_DEPS := zip $(MANUAL_DEPS)
# make docs: the plots (gnuplot, from python3's data), the editor's pictures
# from the test host on Xvfb.
DOCS_DEPS := $(MANUAL_DEPS) gnuplot-nox fonts-dejavu-core python3 libgtest-dev libxtst-dev libxdamage-dev libpng-dev \
	xvfb xauth libgl1-mesa-dri $(LV2_TEST_DEPS)
# The Windows setup program: NSIS's makensis, and osslsigncode to sign it when
# a certificate is given (packaging/windows/sign.sh).
INSTALLER_DEPS := nsis osslsigncode
# Linux ARM64, cross-built with Debian's aarch64 compiler, its tests run
# under qemu-aarch64; the header-only libraries are the host's.
ARM64_DEPS := cmake make dpkg-dev apt g++-aarch64-linux-gnu qemu-user \
	nlohmann-json3-dev libspdlog-dev libfmt-dev libboost-dev libxsimd-dev libcli11-dev
# The arm64 packages of the sysroot it links against and runs with (with
# what they depend on): scripts/arm64_sysroot.sh.
ARM64_SYSROOT_PACKAGES := libx11-dev libgl-dev libsndfile1-dev libebur128-dev libsoxr-dev lv2-dev \
	libgtest-dev libpng-dev libxtst-dev libxdamage-dev libgl1-mesa-dri liblilv-dev lilv-utils
# The benchmarks: Google Benchmark, and the references they time ours beside in
# the same run: sox (the plain render) and ffmpeg's ebur128 meter (loudness and
# true peak). The suite only compiles them.
BENCH_DEPS := libbenchmark-dev sox ffmpeg
# The Debian packages: built with debhelper, checked with lintian; the
# licence check (reuse) and the manual page's and completion's trials.
DEB_DEPS := debhelper lintian man-db bash-completion reuse $(MANUAL_DEPS)
TEST_DEPS := $(DEB_DEPS) $(BUILD_DEPS) $(DOCS_DEPS) ccache flac libgtest-dev libbenchmark-dev clang libclang-rt-14-dev libxtst-dev libxdamage-dev libpng-dev xvfb xauth libgl1-mesa-dri \
	$(LV2_TEST_DEPS) $(WINDOWS_DEPS) $(WINE_TEST_DEPS) $(ARM64_DEPS) $(INSTALLER_DEPS)
CMAKE_GEN := -G "Unix Makefiles"
# Compiles are cached when ccache is there (make test installs it), with paths
# taken relative to this folder, so another clone of the same sources rebuilds
# from the cache.
ifneq ($(shell command -v ccache),)
export CMAKE_CXX_COMPILER_LAUNCHER ?= ccache
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= 1
endif
# The one version, as CMakeLists.txt's project() has it.
VERSION := $(shell sed -n 's/^project.tarnwick VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
# The renderer's Windows libraries: built once per source package versions
# into a cache outside the clone (scripts/mingw_libs.sh), linked here, with
# their notices (scripts/mingw_notices.sh).
MINGW_LIBS := $(CURDIR)/build/mingw-libs
WINDOWS_TOOLCHAIN := -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DTARNWICK_MINGW_LIBS=$(MINGW_LIBS)
WINDOWS_BUILD ?= build/windows-release
WINDOWS_DIST := dist/windows-x86_64
ARM64_TOOLCHAIN := -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
ARM64_SYSROOT := build/arm64-sysroot
ARM64_BUILD ?= build/arm64-release
ARM64_DIST := dist/linux-aarch64
LINUX_DIST := dist/linux-x86_64
# Release archives build in folders of their own, from nothing.
DIST_BUILD := build/dist

.PHONY: all install uninstall test deps test-deps windows-deps mingw-libs arm64-deps arm64-sysroot dist-deps third-party release \
	windows arm64 installer-deps windows-installer deb deb-deps dist-debs bench bench-deps clean dist dist-linux-x86_64 \
	dist-linux-aarch64 dist-windows-x86_64 docs docs-deps manual-deps \
	test-under-load test-setup test-build test-release test-asan test-tsan test-fuzz test-windows test-arm64

all: release

deps:
	@scripts/install_deps.sh $(BUILD_DEPS) libbenchmark-dev

bench-deps:
	@scripts/install_deps.sh $(BENCH_DEPS)

test-deps:
	@scripts/install_deps.sh $(TEST_DEPS)

windows-deps:
	@scripts/install_deps.sh $(WINDOWS_DEPS)

deb-deps:
	@scripts/install_deps.sh $(DEB_DEPS)

mingw-libs: windows-deps
	@scripts/mingw_libs.sh $(MINGW_LIBS)
	@scripts/mingw_notices.sh $(MINGW_LIBS)

dist-deps:
	@scripts/install_deps.sh $(DIST_DEPS)

docs-deps:
	@scripts/install_deps.sh $(DOCS_DEPS)

manual-deps:
	@scripts/install_deps.sh $(MANUAL_DEPS)

installer-deps:
	@scripts/install_deps.sh $(INSTALLER_DEPS)

arm64-deps:
	@scripts/install_deps.sh $(ARM64_DEPS)

arm64-sysroot: arm64-deps
	@scripts/arm64_sysroot.sh $(ARM64_SYSROOT) $(ARM64_SYSROOT_PACKAGES)

# Dear ImGui (Debian source package) and the editor's face (npm), fetched into
# build/third_party once.
third-party:
	@scripts/fetch_imgui.sh build/third_party/imgui
	@scripts/fetch_font.sh build/third_party/font

release: deps third-party
	cmake -S . -B build/release $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF
	cmake --build build/release -j$(JOBS) -- --no-print-directory

# Every picture of docs/pictures, made again from this tree (scripts/docs/make.sh).
DOCS_BUILD := build/docs
docs: deps docs-deps third-party
	cmake -S . -B $(DOCS_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DTARNWICK_BENCH=OFF
	cmake --build $(DOCS_BUILD) -j$(JOBS) --target tarnwick tarnwick-render docs_pictures -- --no-print-directory
	scripts/docs/make.sh $(DOCS_BUILD)

bench: release bench-deps
	build/release/bench/host_process_bench --benchmark_counters_tabular=true
	build/release/bench/process_bench --benchmark_counters_tabular=true
	build/release/bench/editor_bench --benchmark_counters_tabular=true
	build/release/bench/render_bench
	build/release/bench/plain_render_bench --benchmark_counters_tabular=true
	build/release/bench/loudness_bench

# $(call cross_release,BUILD,TOOLCHAIN,DIST): a cross-built release without
# tests or benchmarks, its VST3 bundle and licences copied into DIST.
define cross_release
	cmake -S . -B $(1) $(CMAKE_GEN) $(2) -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF -DTARNWICK_BENCH=OFF
	cmake --build $(1) -j$(JOBS) -- --no-print-directory
	rm -rf $(3)
	mkdir -p $(3)
	cp -r $(1)/tarnwick.vst3 $(1)/tarnwick-*-license.txt $(3)/
	cp LICENSE $(3)/LICENSE
endef

# The Windows x86-64 plug-in and renderer, cross-built: dist/windows-x86_64
# holds tarnwick.clap, the tarnwick.vst3 bundle, and tarnwick-render.exe with
# its LGPL libraries' DLLs and every library's licence, ready to copy to a
# Windows machine.
windows: windows-deps mingw-libs third-party
	$(call cross_release,$(WINDOWS_BUILD),$(WINDOWS_TOOLCHAIN),$(WINDOWS_DIST))
	cp $(WINDOWS_BUILD)/tarnwick.clap $(WINDOWS_BUILD)/render/tarnwick-render.exe $(MINGW_LIBS)/bin/*.dll \
		$(MINGW_LIBS)/notices/tarnwick-*-license.txt $(WINDOWS_DIST)/
	@echo "Windows plug-in: $(WINDOWS_DIST)/tarnwick.clap and $(WINDOWS_DIST)/tarnwick.vst3; renderer: $(WINDOWS_DIST)/tarnwick-render.exe"

# The Windows setup program, from the files in dist/windows-x86_64 (as the zip):
# dist/tarnwick-VERSION-windows-x86_64-setup.exe, signed when
# TARNWICK_SIGN_PKCS12 names a code-signing certificate (packaging/windows/sign.sh).
windows-installer: installer-deps
	@[ -f $(WINDOWS_DIST)/tarnwick-render.exe ] || $(MAKE) --no-print-directory windows
	packaging/windows/build_installer.sh $(VERSION) $(WINDOWS_DIST) dist
	packaging/windows/sign.sh dist/tarnwick-$(VERSION)-windows-x86_64-setup.exe

# The Linux ARM64 plug-in and renderer, cross-built: dist/linux-aarch64 holds
# tarnwick.clap, the tarnwick.vst3 and tarnwick.lv2 bundles and tarnwick-render.
arm64: arm64-sysroot third-party
	$(call cross_release,$(ARM64_BUILD),$(ARM64_TOOLCHAIN),$(ARM64_DIST))
	cp $(ARM64_BUILD)/tarnwick.so $(ARM64_DIST)/tarnwick.clap
	cp -r $(ARM64_BUILD)/tarnwick.lv2 $(ARM64_BUILD)/render/tarnwick-render $(ARM64_DIST)/
	@echo "Linux ARM64 plug-in: $(ARM64_DIST)/tarnwick.clap, tarnwick.vst3 and tarnwick.lv2; renderer: $(ARM64_DIST)/tarnwick-render"

CLAP_DIR ?= $(HOME)/.clap
VST3_DIR ?= $(HOME)/.vst3
LV2_DIR ?= $(HOME)/.lv2
BIN_DIR ?= $(HOME)/.local/bin
MAN_DIR ?= $(HOME)/.local/share/man
COMPLETION_DIR ?= $(HOME)/.local/share/bash-completion/completions
DOC_DIR ?= $(HOME)/.local/share/doc/tarnwick

install: release manual-deps
	mkdir -p "$(CLAP_DIR)" "$(VST3_DIR)" "$(LV2_DIR)"
	install -m 755 build/release/tarnwick.so "$(CLAP_DIR)/tarnwick.clap"
	install -m 644 build/release/licences/tarnwick.clap/* "$(CLAP_DIR)/"
	rm -rf "$(VST3_DIR)/tarnwick.vst3"
	cp -r build/release/tarnwick.vst3 "$(VST3_DIR)/tarnwick.vst3"
	rm -rf "$(LV2_DIR)/tarnwick.lv2"
	cp -r build/release/tarnwick.lv2 "$(LV2_DIR)/tarnwick.lv2"
	@echo "Installed the CLAP plug-in: $(CLAP_DIR)/tarnwick.clap"
	@echo "Installed the VST3 plug-in: $(VST3_DIR)/tarnwick.vst3"
	@echo "Installed the LV2 plug-in: $(LV2_DIR)/tarnwick.lv2"
	mkdir -p "$(BIN_DIR)"
	install -m 755 build/release/render/tarnwick-render "$(BIN_DIR)/tarnwick-render"
	mkdir -p "$(MAN_DIR)/man1" "$(COMPLETION_DIR)" "$(DOC_DIR)"
	install -m 644 packaging/tarnwick-render.1 "$(MAN_DIR)/man1/tarnwick-render.1"
	install -m 644 packaging/tarnwick-render.bash-completion "$(COMPLETION_DIR)/tarnwick-render"
	install -m 644 build/release/licences/tarnwick-render/* "$(DOC_DIR)/"
	@echo "Installed the renderer: $(BIN_DIR)/tarnwick-render"
	scripts/docs/html.sh "$(DOC_DIR)/tarnwick-manual.html"
	@echo "Installed the manual: $(DOC_DIR)/tarnwick-manual.html"
	@case ":$$PATH:" in *":$(BIN_DIR):"*) ;; *) echo "Add $(BIN_DIR) to your PATH to run tarnwick-render by name.";; esac

# Takes back exactly what `make install` put in place.
uninstall:
	rm -f "$(CLAP_DIR)/tarnwick.clap"
	cd build/release/licences/tarnwick.clap && for licence in *; do rm -f "$(CLAP_DIR)/$$licence"; done
	cd build/release/licences/tarnwick-render && for licence in *; do rm -f "$(DOC_DIR)/$$licence"; done
	rm -f "$(DOC_DIR)/tarnwick-manual.html"
	rmdir "$(DOC_DIR)" 2>/dev/null || true
	rm -rf "$(VST3_DIR)/tarnwick.vst3" "$(LV2_DIR)/tarnwick.lv2"
	rm -f "$(BIN_DIR)/tarnwick-render" "$(MAN_DIR)/man1/tarnwick-render.1" "$(COMPLETION_DIR)/tarnwick-render"

# The release archives, from a clean build, into dist/: one per platform
# (scripts/make_archive.sh), and SHA256SUMS. Every archive is reproducible:
# its time stamps come from the last commit.
dist: deps windows-deps arm64-sysroot dist-deps installer-deps third-party
	@git diff --quiet HEAD -- 2>/dev/null || echo "Note: uncommitted changes are built in; the archives match no commit."
	rm -rf dist $(DIST_BUILD)
	$(MAKE) --no-print-directory dist-linux-x86_64 dist-linux-aarch64 dist-windows-x86_64 dist-debs
	cd dist && sha256sum tarnwick-*.tar.gz tarnwick-*.zip tarnwick-*-setup.exe tarnwick-*.deb > SHA256SUMS
	@cat dist/SHA256SUMS

# One platform's archive, built only as far as it needs.
dist-linux-x86_64: deps manual-deps third-party
	cmake -S . -B $(DIST_BUILD)/linux-x86_64 $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF -DTARNWICK_BENCH=OFF
	cmake --build $(DIST_BUILD)/linux-x86_64 -j$(JOBS) --target tarnwick tarnwick_lv2_module tarnwick-render \
		-- --no-print-directory
	rm -rf $(LINUX_DIST)
	mkdir -p $(LINUX_DIST)
	cp $(DIST_BUILD)/linux-x86_64/tarnwick.so $(LINUX_DIST)/tarnwick.clap
	cp $(DIST_BUILD)/linux-x86_64/render/tarnwick-render $(DIST_BUILD)/linux-x86_64/tarnwick-*-license.txt $(LINUX_DIST)/
	cp LICENSE $(LINUX_DIST)/LICENSE
	cp -r $(DIST_BUILD)/linux-x86_64/tarnwick.vst3 $(DIST_BUILD)/linux-x86_64/tarnwick.lv2 $(LINUX_DIST)/
	scripts/make_archive.sh linux-x86_64 $(LINUX_DIST) dist

dist-linux-aarch64: dist-deps
	$(MAKE) --no-print-directory arm64 ARM64_BUILD=$(DIST_BUILD)/linux-aarch64
	scripts/make_archive.sh linux-aarch64 $(ARM64_DIST) dist

# The Debian packages, amd64 and arm64, from the release folders the two Linux
# archives are made of: nothing is compiled again (scripts/make_debs.sh);
# lintian must report no error and no warning.
dist-debs: deb-deps
	scripts/make_debs.sh amd64 $(LINUX_DIST) dist
	scripts/make_debs.sh arm64 $(ARM64_DIST) dist
	lintian --fail-on error,warning dist/tarnwick-*.deb

deb: dist-linux-x86_64 dist-linux-aarch64
	$(MAKE) --no-print-directory dist-debs

dist-windows-x86_64: dist-deps installer-deps
	$(MAKE) --no-print-directory windows WINDOWS_BUILD=$(DIST_BUILD)/windows-x86_64
	scripts/make_archive.sh windows-x86_64 $(WINDOWS_DIST) dist
	$(MAKE) --no-print-directory windows-installer

# make test's stages, in order, each a target of its own (make test-asan runs
# one alone; test-windows and test-arm64 compare with test-build's digests).
# scripts/test_stages.sh runs them and prints how long each took; a stage
# written NAME& runs beside the stages after it: the Windows stage beside the
# Linux ones that follow the suite, so that its compile and Wine's waits fill
# the time their clones, GUI tests and fuzzers leave a core idle.
TEST_STAGES ?= test-build test-windows& test-release test-asan test-tsan test-fuzz test-arm64

test:
	@scripts/test_stages.sh "$(MAKE)" test-setup $(foreach stage,$(TEST_STAGES),'$(stage)')

# What every stage needs: the packages, the cross builds' libraries, the
# third-party sources.
test-setup: test-deps mingw-libs arm64-sysroot third-party

# make test beside two CPU-bound processes, as on a busy machine
# (TEST_STAGES=test-asan for one stage).
test-under-load:
	@scripts/under_load.sh 2 $(MAKE) --no-print-directory test

test-build:
	@echo "== Build with warnings as errors, run the suite"
	cmake -S . -B build/test $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_WERROR=ON -DTARNWICK_BENCH=ON
	cmake --build build/test -j$(JOBS) -- --no-print-directory
	cd build/test && ctest --output-on-failure -j$(JOBS) -LE release

test-release:
	@echo "== Release archive: two clean clones build the same bytes"
	cd build/test && ctest --output-on-failure -L release

test-asan:
	@echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
	cmake -S . -B build/asan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DTARNWICK_WERROR=ON -DTARNWICK_SANITIZE=address,undefined
	cmake --build build/asan -j$(JOBS) -- --no-print-directory
	cd build/asan && ctest --output-on-failure -j$(JOBS)

test-tsan:
	@echo "== ThreadSanitizer, concurrent tests (the plug-in's threads, the renderer's parallel batches)"
	cmake -S . -B build/tsan $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_WERROR=ON -DTARNWICK_SANITIZE=thread
	cmake --build build/tsan -j$(JOBS) --target concurrency_test render_test -- --no-print-directory
	cd build/tsan && ctest --output-on-failure -j$(JOBS) -L concurrent

test-fuzz:
	@echo "== Fuzz the state reader, the text parsers and the automation file briefly (libFuzzer)"
	cmake -S . -B build/fuzz $(CMAKE_GEN) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_FUZZ=ON -DTARNWICK_TESTS=OFF -DTARNWICK_BENCH=OFF
	cmake --build build/fuzz -j$(JOBS) --target state_fuzz text_fuzz vst3_state_fuzz automation_fuzz -- --no-print-directory
	cd build/fuzz && ctest --output-on-failure -j$(JOBS) -L fuzz

test-windows:
	@echo "== Windows DLL (MinGW-w64), its suite under Wine"
	cmake -S . -B build/windows-test $(CMAKE_GEN) $(WINDOWS_TOOLCHAIN) -DCMAKE_BUILD_TYPE=Release -DTARNWICK_WERROR=ON \
		-DTARNWICK_BENCH=OFF -DTARNWICK_LINUX_DIGEST_DIR=$(CURDIR)/build/test/tests
	cmake --build build/windows-test -j$(JOBS) -- --no-print-directory
	scripts/with_wine.sh build/windows-test/wine ctest --test-dir build/windows-test --output-on-failure -j$(JOBS)

test-arm64:
	@echo "== Linux ARM64 (cross-built), its suite under qemu-aarch64"
	cmake -S . -B build/arm64-test $(CMAKE_GEN) $(ARM64_TOOLCHAIN) -DCMAKE_BUILD_TYPE=Release -DTARNWICK_WERROR=ON \
		-DTARNWICK_BENCH=OFF -DTARNWICK_LINUX_DIGEST_DIR=$(CURDIR)/build/test/tests
	cmake --build build/arm64-test -j$(JOBS) -- --no-print-directory
	cd build/arm64-test && ctest --output-on-failure -j$(JOBS)

clean:
	rm -rf build dist
