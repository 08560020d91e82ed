# Puts the one-thread program beside the page's own and writes what the build knows into the
# page's index.html: the side of the scene in pixels, around which the page is laid out, and the
# size and the SHA-256 of each file the page may load (either program's script and WebAssembly,
# the worker's script and the packed images), with which it shows how much has arrived and refuses
# to start the program from files that differ from them. A file's marks are named after it:
# index.worker.js fills @CORVANE_INDEX_WORKER_JS_SHA256@ and @CORVANE_INDEX_WORKER_JS_BYTES@.
#   cmake -DPAGE_DIR=<folder of index.html> -DONE_THREAD_DIR=<folder of one-thread.js>
#         -DSCENE_PIXELS=<side> -P stamp_page.cmake
foreach(name one-thread.js one-thread.wasm)
  file(COPY_FILE ${ONE_THREAD_DIR}/${name} ${PAGE_DIR}/${name} ONLY_IF_DIFFERENT)
endforeach()
# Both programs read index.data: the images each packed must be the same bytes.
file(SHA256 ${PAGE_DIR}/index.data packed)
file(SHA256 ${ONE_THREAD_DIR}/one-thread.data packed_apart)
if(NOT packed STREQUAL packed_apart)
  message(FATAL_ERROR "The one-thread program packed other images than index.data: build it again")
endif()
file(READ ${PAGE_DIR}/index.html page)
string(REPLACE "@CORVANE_SCENE_PIXELS@" "${SCENE_PIXELS}" page "${page}")
foreach(name index.js index.wasm index.worker.js index.data one-thread.js one-thread.wasm)
  string(TOUPPER ${name} mark)
  string(REGEX REPLACE "[^A-Z0-9]" "_" mark ${mark})
  file(SHA256 ${PAGE_DIR}/${name} digest)
  file(SIZE ${PAGE_DIR}/${name} size)
  string(REPLACE "@CORVANE_${mark}_SHA256@" "${digest}" page "${page}")
  string(REPLACE "@CORVANE_${mark}_BYTES@" "${size}" page "${page}")
endforeach()
if(page MATCHES "@CORVANE_[A-Z_]+@")
  message(FATAL_ERROR "index.html keeps ${CMAKE_MATCH_0}, which the build writes nothing into")
endif()
file(WRITE ${PAGE_DIR}/index.html "${page}")
