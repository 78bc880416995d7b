// One libFuzzer harness, built once per line of harnesses.txt with QUORLEN_FUZZ_READER naming
// the reader; fuzzOne's overloads drive each kind of reader in its own way.
#include "fuzz_common.h"

#ifndef QUORLEN_FUZZ_READER
#error "QUORLEN_FUZZ_READER must name the reader this harness drives"
#endif

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quorlen::fuzzing::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return quorlen::fuzzing::fuzzOne(data, size, QUORLEN_FUZZ_READER);
}
