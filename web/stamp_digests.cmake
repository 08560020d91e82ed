# Writes the SHA-256 of the page's WebAssembly and packed images into its index.html, which
# refuses to start the program from files that differ from them.
#   cmake -DPAGE_DIR=<folder of index.html> -P stamp_digests.cmake
file(SHA256 ${PAGE_DIR}/index.wasm wasm_digest)
file(SHA256 ${PAGE_DIR}/index.data data_digest)
file(READ ${PAGE_DIR}/index.html page)
string(REPLACE "@CORVANE_INDEX_WASM_SHA256@" "${wasm_digest}" page "${page}")
string(REPLACE "@CORVANE_INDEX_DATA_SHA256@" "${data_digest}" page "${page}")
file(WRITE ${PAGE_DIR}/index.html "${page}")
