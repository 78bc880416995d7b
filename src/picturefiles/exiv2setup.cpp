#include "picturefiles/exiv2setup.h"

#include <exiv2/exiv2.hpp>
#include <mutex>

namespace quorlen {
namespace {

// The XMP toolkit calls this around each of its uses, from whichever thread parses a packet.
std::recursive_mutex& xmpToolkit() {
    static std::recursive_mutex mutex;
    return mutex;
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

std::unique_lock<std::recursive_mutex> lockExiv2Xmp() {
    setUpExiv2();
    return std::unique_lock(xmpToolkit());
}

}  // namespace quorlen
