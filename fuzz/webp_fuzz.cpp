// The WebP photograph reader, at full and at reduced sizes.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quorlen::fuzzing::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return quorlen::fuzzing::decodePhoto(data, size, quorlen::decodeWebpPhoto);
}
