// libFuzzer entry: decodes any bytes and stops at the first result that breaks what every decoded
// image, or refusal with its reason, must satisfy. Out-of-bounds accesses and undefined behaviour
// are the sanitizers' to catch.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gfx/tga.h"
#include "tests/fuzz/tga_invariants.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TgaFailure failure;
    TgaImage* image = DecodeTGA(data, size, &failure);
    const std::string fault = tga_invariants::Fault(data, size, image, failure);
    if (!fault.empty()) {
        std::fprintf(stderr, "decoded image breaks an invariant: %s\n", fault.c_str());
        std::abort();
    }
    FreeTGA(image);
    return 0;
}
