# What Corvane uses of each Debian package that packages.sh names, as things to look for on a
# machine without Debian's package tools; sourced by need-packages.sh. Each thing is KIND:NAME:
#   program:NAME[|OTHER]  a command on PATH, under any of its names
#   compiler              the C++ compiler (CXX, or c++)
#   header:PATH           a header the C++ compiler finds
#   library:FILE          a library file the C++ compiler's linker finds
#   file:PATH             a file at that very path, where the build expects it
#   fuzzer                clang++-14 links a program with libFuzzer and the sanitizers
#   browser               Chromium: CORVANE_CHROMIUM, or chromium or chromium-browser on PATH
# A package with no things is one Corvane can do without elsewhere.
declare -gA PROVIDES=(
  [cmake]="program:cmake"
  [make]="program:make"
  [g++]="compiler"
  [libgl-dev]="header:GL/gl.h library:libGL.so"
  [libglu1-mesa-dev]="header:GL/glu.h library:libGLU.so"
  [freeglut3-dev]="header:GL/freeglut.h library:libglut.so"
  # They only complete Debian's freeglut CMake package; elsewhere its plain library serves.
  [libxxf86vm-dev]=""
  [libxi-dev]=""
  # Mesa's software GL, which draws in the private X server.
  [libgl1-mesa-dri]="library:dri/swrast_dri.so"
  [xvfb]="program:Xvfb"
  [xauth]="program:xauth"
  [xdotool]="program:xdotool"
  [imagemagick]="program:convert"
  [libgtest-dev]="header:gtest/gtest.h library:libgtest.a"
  [libbenchmark-dev]="header:benchmark/benchmark.h library:libbenchmark.so"
  # The format check says itself when it finds no clang-format of that version, and skips.
  [clang-format-14]=""
  [clang-14]="program:clang++-14"
  [libclang-rt-14-dev]="fuzzer"
  [emscripten]="program:emcc file:/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake"
  [nodejs]="program:node"
  [npm]="program:npm"
  [chromium]="browser"
  [firefox-esr]="program:firefox-esr|firefox"
  [googletest]="file:/usr/src/googletest/googletest/CMakeLists.txt"
  [qemu-user]="program:qemu-x86_64 program:qemu-aarch64"
  [g++-aarch64-linux-gnu]="program:aarch64-linux-gnu-g++ file:/usr/aarch64-linux-gnu/lib/ld-linux-aarch64.so.1"
)
