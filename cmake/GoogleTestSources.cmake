# GoogleTest compiled with the build's own compiler from Debian's sources, for builds that cannot
# link the installed libraries: WebAssembly and other processors.
function(corvane_add_gtest_from_sources target)
  set(gtest_dir /usr/src/googletest/googletest)
  if(NOT EXISTS ${gtest_dir}/src/gtest-all.cc)
    message(FATAL_ERROR "GoogleTest sources not found: install the Debian package googletest (apt-get install googletest)")
  endif()
  add_library(${target} STATIC ${gtest_dir}/src/gtest-all.cc ${gtest_dir}/src/gtest_main.cc)
  target_include_directories(${target} SYSTEM PUBLIC ${gtest_dir}/include PRIVATE ${gtest_dir})
endfunction()
