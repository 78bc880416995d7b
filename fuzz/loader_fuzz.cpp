// Every registry entry: the first byte picks the entry, the rest is the file.
#include "fuzz_common.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quorlen::fuzzing::startQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const auto entries = quorlen::pictureFormats().entries();
    const quorlen::PictureCodec* codec = entries[data[0] % entries.size()].codec;
    return quorlen::fuzzing::decode(data + 1, size - 1,
                                    [codec](quorlen::Bytes bytes) { return codec->read(bytes); });
}
