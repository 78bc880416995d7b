#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quorlen {

// One of the eight ways to turn and mirror a picture: first mirrored left to right when
// `mirrored`, then turned by `quarterTurns` quarter turns clockwise.
struct Turn {
    int quarterTurns = 0;  // 0 to 3
    bool mirrored = false;

    // This turn followed by `clockwise` more quarter turns (negative: anticlockwise).
    Turn then(int clockwise) const {
        return {(((quarterTurns + clockwise) % 4) + 4) % 4, mirrored};
    }
    bool identity() const { return quarterTurns == 0 && !mirrored; }
    friend bool operator==(Turn, Turn) = default;
};

// The turn that EXIF orientation `orientation` (1 to 8) asks for to stand a photograph upright.
Turn turnForOrientation(int orientation);

// A JPEG file turned without decoding its pictures, every marker kept (EXIF, colour profile,
// comments): only the order of the coded blocks changes. The EXIF thumbnail is turned with it
// (its edges trimmed to whole blocks), or removed where it cannot be turned or no longer fits
// its place, so that nothing shows the old shape. When `uprightTag`, the EXIF orientation
// becomes 1, as the turn has stood the photograph upright. Nothing when the turn cannot be
// lossless (the picture's edges cut a block) or the data is not a JPEG file the transform can
// read.
std::optional<std::vector<std::uint8_t>> turnJpegLosslessly(std::span<const std::uint8_t> jpeg,
                                                            Turn turn, bool uprightTag);

}  // namespace quorlen
