#include "picturefiles/exiv2setup.h"

#include <exiv2/exiv2.hpp>
#include <mutex>

namespace quorlen {
namespace {

// The XMP toolkit calls this around each of its uses, from whichever thread parses a packet.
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
        static std::recursive_mutex xmpToolkit;
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(lockXmpToolkit, &xmpToolkit);
        Exiv2::enableBMFF(true);
    });
}

}  // namespace quorlen
