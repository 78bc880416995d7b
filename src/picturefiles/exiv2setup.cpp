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

std::unique_lock<std::recursive_mutex> lockExiv2Xmp() {
    setUpExiv2();
    return std::unique_lock(xmpToolkit());
}

}  // namespace quorlen
