# A tool of its own folder under tools/: its program, built with everything else when the tests
# are and otherwise only when named (cmake --build ... --target NAME), and, when given, the test
# that runs it as a user would.
#
#   corvane_add_tool(TARGET SOURCES source... LIBRARIES library...
#                    [TEST name COMMAND argument... [PROPERTIES property value...]])
function(corvane_add_tool target)
  cmake_parse_arguments(PARSE_ARGV 1 tool "" "TEST" "SOURCES;LIBRARIES;COMMAND;PROPERTIES")
  add_executable(${target} ${tool_SOURCES})
  target_link_libraries(${target} PRIVATE ${tool_LIBRARIES})
  if(NOT CORVANE_BUILD_TESTS)
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
  endif()
  if(tool_TEST)
    add_test(NAME ${tool_TEST} COMMAND ${tool_COMMAND})
    if(tool_PROPERTIES)
      set_tests_properties(${tool_TEST} PROPERTIES ${tool_PROPERTIES})
    endif()
  endif()
endfunction()
