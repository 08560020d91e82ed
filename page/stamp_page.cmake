# Writes what the build knows into the page's index.html: the side of the scene in pixels, around
# which the page is laid out, and the size and the SHA-256 of each file the page loads (its
# program's script, its WebAssembly and its packed images), with which it shows how much has
# arrived and refuses to start the program from files that differ from them.
#   cmake -DPAGE_DIR=<folder of index.html> -DSCENE_PIXELS=<side> -P stamp_page.cmake
file(READ ${PAGE_DIR}/index.html page)
string(REPLACE "@CORVANE_SCENE_PIXELS@" "${SCENE_PIXELS}" page "${page}")
foreach(name js wasm data)
  string(TOUPPER ${name} upper)
  file(SHA256 ${PAGE_DIR}/index.${name} digest)
  file(SIZE ${PAGE_DIR}/index.${name} size)
  string(REPLACE "@CORVANE_INDEX_${upper}_SHA256@" "${digest}" page "${page}")
  string(REPLACE "@CORVANE_INDEX_${upper}_BYTES@" "${size}" page "${page}")
endforeach()
if(page MATCHES "@CORVANE_[A-Z_]+@")
  message(FATAL_ERROR "index.html keeps ${CMAKE_MATCH_0}, which the build writes nothing into")
endif()
file(WRITE ${PAGE_DIR}/index.html "${page}")
