#include "picturefiles/exiv2setup.h"

#include <cstring>
#include <exiv2/exiv2.hpp>
#include <mutex>
#include <string_view>

namespace quorlen {
namespace {

// The XMP toolkit calls this around each of its uses, from whichever thread parses a packet.
std::recursive_mutex& xmpToolkit() {
    static std::recursive_mutex mutex;
    return mutex;
}

// The word in UTF-8 (and the 8-bit encodings), and the part both UTF-16 orders share.
constexpr std::string_view kNarrow = "xmlns";
constexpr std::string_view kWide{"x\0m\0l\0n\0s", 9};

// Each place where `word` starts in `bytes`, until `found` says to stop.
template <typename Found>
void eachPlace(std::span<const std::uint8_t> bytes, std::string_view word, Found found) {
    const std::uint8_t* at = bytes.data();
    const std::uint8_t* const end = bytes.data() + bytes.size();
    while (static_cast<std::size_t>(end - at) >= word.size()) {
        const void* hit =
            ::memmem(at, static_cast<std::size_t>(end - at), word.data(), word.size());
        if (hit == nullptr || !found(static_cast<std::size_t>(
                                  static_cast<const std::uint8_t*>(hit) - bytes.data()))) {
            return;
        }
        at = static_cast<const std::uint8_t*>(hit) + 1;
    }
}

void lockXmpToolkit(void* data, bool lock) {
    auto* mutex = static_cast<std::recursive_mutex*>(data);
    if (lock) {
        mutex->lock();
    } else {
        mutex->unlock();
    }
}

}  // namespace

void setUpExiv2() {
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(lockXmpToolkit, &xmpToolkit());
        Exiv2::enableBMFF(true);
    });
}

void xmpNamespacesParsed(std::int64_t namespaces) {
    // Restarting the toolkit costs a fraction of a millisecond; the standard namespaces count
    // here too, so this happens every few thousand packets.
    constexpr std::int64_t kRestartAfter = 1 << 16;
    static std::int64_t since = 0;
    Exiv2::XmpProperties::unregisterNs();
    since += namespaces;
    if (since > kRestartAfter) {
        since = 0;
        Exiv2::XmpParser::terminate();
        Exiv2::XmpParser::initialize(lockXmpToolkit, &xmpToolkit());
    }
}

bool mentionsXmlNamespaces(std::span<const std::uint8_t> bytes) {
    bool mentioned = false;
    for (const std::string_view word : {kNarrow, kWide}) {
        eachPlace(bytes, word, [&](std::size_t) { return !(mentioned = true); });
    }
    return mentioned;
}

void hideXmlNamespaces(std::span<std::uint8_t> bytes) {
    for (const std::string_view word : {kNarrow, kWide}) {
        eachPlace(bytes, word, [&](std::size_t at) {
            bytes[at + word.size() - 1] = 'z';  // "xmlnz": an attribute of a prefix never declared
            return true;
        });
    }
}

std::unique_lock<std::recursive_mutex> lockExiv2Xmp() {
    setUpExiv2();
    return std::unique_lock(xmpToolkit());
}

}  // namespace quorlen
