# Runs the image generator into a fresh folder and fails unless its output equals the committed
# imagens/ byte for byte, file for file.
# Usage: cmake -DGENERATOR=<program> -DSOURCE_DIR=<repo> -DWORK_DIR=<scratch folder> -P check_images.cmake
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
execute_process(COMMAND "${GENERATOR}" "${WORK_DIR}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the generator failed with status ${status}")
endif()

file(GLOB_RECURSE committed RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/imagens/*")
file(GLOB_RECURSE generated RELATIVE "${WORK_DIR}" "${WORK_DIR}/imagens/*")
list(SORT committed)
list(SORT generated)
if(NOT committed STREQUAL generated)
  message(FATAL_ERROR "the generator writes\n  ${generated}\nbut imagens/ holds\n  ${committed}")
endif()
list(LENGTH committed count)
if(count EQUAL 0)
  message(FATAL_ERROR "no images found under ${SOURCE_DIR}/imagens")
endif()

set(differing "")
foreach(path IN LISTS committed)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${SOURCE_DIR}/${path}" "${WORK_DIR}/${path}"
                  RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    list(APPEND differing "${path}")
  endif()
endforeach()
if(differing)
  message(FATAL_ERROR "the generator no longer draws these committed images: ${differing}\n"
                      "Regenerate with: corvane_make_images <repo folder>")
endif()
