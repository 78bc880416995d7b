#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "raster/picture.h"
#include "raster/raster.h"

namespace quorlen {

// A JPEG photograph kept compressed in memory and decoded on first use at its decoding scale
// (1/1, 1/2, 1/4 or 1/8) with the decoder's own reduced-size transforms.
class JpegPicture final : public Picture {
public:
    // Reads the frame header; throws Error "JPEG error #%d" when it is damaged, or when the
    // photograph is over the image limits.
    explicit JpegPicture(std::vector<std::uint8_t> bytes);

    std::int32_t fullWidth() const { return m_fullWidth; }
    std::int32_t fullHeight() const { return m_fullHeight; }

    // 1, 2, 4 or 8: the picture is decoded at 1/denominator of its size. Changing it drops
    // the decoded raster.
    int scale() const { return m_scale; }
    void setScale(int denominator);

    std::int32_t width() const override;
    std::int32_t height() const override;

    // The decoded raster at the current scale; decoding errors surface here as "JPEG error #%d".
    const Raster& decoded() const;
    // The decoded raster handed over, so that a caller that keeps it needs no copy; the picture
    // decodes again if it is drawn afterwards.
    std::unique_ptr<Raster> takeDecoded();

    void drawOnto(Raster& target, std::int32_t x, std::int32_t y) const override;

    // What was wrong with the data the decoded raster came from ("the picture ends early"), as
    // far as it could be decoded; empty when nothing was.
    const std::string& damage() const { return m_damage; }

private:
    std::vector<std::uint8_t> m_bytes;
    std::int32_t m_fullWidth = 0;
    std::int32_t m_fullHeight = 0;
    int m_scale = 1;
    // The decoder's whole-picture coefficient buffers, at the full size whatever the scale: a
    // progressive file, or one whose components come in scans of their own, keeps them all.
    std::int64_t m_coefficientBytes = 0;
    bool m_cmyk = false;
    bool m_inverted = false;
    std::vector<std::uint8_t> m_profile;  // the embedded colour profile; empty when none
    mutable std::unique_ptr<Raster> m_decoded;
    mutable MemoryReservation m_decodedMemory;  // the decoded raster's share, while it is here
    mutable std::string m_damage;
};

// The decoding scale (1, 2, 4 or 8) for a photograph of w x h whose shorter side must stay at
// least `minSide` long: the strongest that keeps it; 1 when `minSide` is 0 or less.
int jpegScaleFor(std::int32_t w, std::int32_t h, std::int32_t minSide);

}  // namespace quorlen
