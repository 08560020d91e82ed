# Writes the size and the SHA-256 of each file the page loads (its program's script, its
# WebAssembly and its packed images) into its index.html, which shows how much has arrived and
# refuses to start the program from files that differ from them.
#   cmake -DPAGE_DIR=<folder of index.html> -P stamp_digests.cmake
file(READ ${PAGE_DIR}/index.html page)
foreach(name js wasm data)
  string(TOUPPER ${name} upper)
  file(SHA256 ${PAGE_DIR}/index.${name} digest)
  file(SIZE ${PAGE_DIR}/index.${name} size)
  string(REPLACE "@CORVANE_INDEX_${upper}_SHA256@" "${digest}" page "${page}")
  string(REPLACE "@CORVANE_INDEX_${upper}_BYTES@" "${size}" page "${page}")
endforeach()
file(WRITE ${PAGE_DIR}/index.html "${page}")
