#include "picturefiles/losslessturn.h"

#include <turbojpeg.h>

#include <memory>

#include "picturefiles/photograph.h"

namespace quorlen {
namespace {

struct TurboFreer {
    void operator()(void* handle) const { tjDestroy(handle); }
};

int transformOperation(Turn turn) {
    static constexpr int kTurned[4] = {TJXOP_NONE, TJXOP_ROT90, TJXOP_ROT180, TJXOP_ROT270};
    // Mirrored first: with a half turn that is a flip top to bottom; with a quarter turn the
    // transverse, with three the transpose.
    static constexpr int kMirrored[4] = {TJXOP_HFLIP, TJXOP_TRANSVERSE, TJXOP_VFLIP,
                                         TJXOP_TRANSPOSE};
    return (turn.mirrored ? kMirrored : kTurned)[turn.quarterTurns];
}

}  // namespace

Turn turnForOrientation(int orientation) {
    // Orientations 1 to 8: as stored, mirrored, half turn, mirrored top to bottom, transpose,
    // quarter turn, transverse, three quarters.
    static constexpr Turn kTurns[] = {{0, false}, {0, true},  {2, false}, {2, true},
                                      {3, true},  {1, false}, {1, true},  {3, false}};
    return orientation >= 1 && orientation <= 8 ? kTurns[orientation - 1] : Turn{};
}

std::optional<std::vector<std::uint8_t>> turnJpegLosslessly(std::span<const std::uint8_t> jpeg,
                                                            Turn turn, bool uprightTag) {
    const std::unique_ptr<void, TurboFreer> handle(tjInitTransform());
    if (!handle || jpeg.size() < 4 || jpeg.size() > 0xFFFFFFFFu) {
        return std::nullopt;
    }
    tjtransform transform{};
    transform.op = transformOperation(turn);
    // A turn that would move part blocks inside the picture cannot be lossless: refused, never
    // trimmed.
    transform.options = TJXOPT_PERFECT;
    unsigned char* turned = nullptr;
    unsigned long turnedSize = 0;
    const int status =
        tjTransform(handle.get(), jpeg.data(), static_cast<unsigned long>(jpeg.size()), 1, &turned,
                    &turnedSize, &transform, 0);
    const std::unique_ptr<unsigned char, decltype(&tjFree)> owned(turned, &tjFree);
    if (status != 0 || turned == nullptr) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> out(turned, turned + turnedSize);
    if (uprightTag) {
        return withExifOrientation(out, 1);
    }
    return out;
}

}  // namespace quorlen
