# The Debian packages each command needs; sourced by ./run and ./test. Each needs its line in
# provides.sh too, for machines without apt-get.
# libxxf86vm-dev and libxi-dev complete freeglut's CMake package on Debian.
BUILD_PACKAGES=(cmake make g++ libgl-dev libglu1-mesa-dev freeglut3-dev libxxf86vm-dev libxi-dev
  libgl1-mesa-dri)
# The tour of the program on a machine without a display: a private X server, input, recording.
TOUR_PACKAGES=(xvfb xauth xdotool imagemagick)
# The stages of ./test. The optimised build's tests and benchmarks (and clang-format, whose check
# they test); the end-to-end tests (and the sanitizer build, which runs them too) drive the
# program in a private X server.
UNIT_TEST_PACKAGES=("${BUILD_PACKAGES[@]}" libgtest-dev libbenchmark-dev clang-format-14)
E2E_TEST_PACKAGES=("${UNIT_TEST_PACKAGES[@]}" "${TOUR_PACKAGES[@]}")
# clang-14 and libclang-rt-14-dev (libFuzzer and the sanitizer runtimes) build the TGA fuzzer.
FUZZ_PACKAGES=("${BUILD_PACKAGES[@]}" clang-14 libclang-rt-14-dev)
# The page: Debian's emscripten and a node to serve it.
WEB_PACKAGES=(cmake make emscripten nodejs)
# Its tests: headless Chromium and Firefox, the GoogleTest sources compiled to WebAssembly, and
# the private X server of the desktop program and Firefox (npm comes with the node of some
# installations).
WEB_TEST_PACKAGES=("${WEB_PACKAGES[@]}" chromium firefox-esr googletest "${TOUR_PACKAGES[@]}")
# The step on every path its batches take here: x86-64's narrower vectors and arm64 under
# qemu-user, arm64 cross-built with GoogleTest from its sources, and clang's build.
CPUS_TEST_PACKAGES=("${UNIT_TEST_PACKAGES[@]}" qemu-user g++-aarch64-linux-gnu googletest
  clang-14)
