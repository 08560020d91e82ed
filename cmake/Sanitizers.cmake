# AddressSanitizer and UndefinedBehaviorSanitizer, for the sanitizer build and the fuzzer alike.
set(CORVANE_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

# Builds every target of corvane_options with the sanitizers, and gives every program among them
# the runtime settings of sanitizers/runtime.cpp.
function(corvane_enable_sanitizers)
  target_compile_options(corvane_options INTERFACE ${CORVANE_SANITIZER_FLAGS})
  target_link_options(corvane_options INTERFACE ${CORVANE_SANITIZER_FLAGS})
  set(runtime ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/sanitizers/runtime.cpp)
  target_sources(corvane_options INTERFACE
    $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:${runtime}>)
  target_compile_definitions(corvane_options INTERFACE
    CORVANE_LSAN_SUPPRESSIONS="${CMAKE_CURRENT_FUNCTION_LIST_DIR}/sanitizers/lsan.supp")
endfunction()

# ThreadSanitizer, for the build that checks that the step and its second thread never race.
set(CORVANE_THREAD_SANITIZER_FLAGS -fsanitize=thread -fno-omit-frame-pointer)

function(corvane_enable_thread_sanitizer)
  target_compile_options(corvane_options INTERFACE ${CORVANE_THREAD_SANITIZER_FLAGS})
  target_link_options(corvane_options INTERFACE ${CORVANE_THREAD_SANITIZER_FLAGS})
endfunction()
