#pragma once

// The error manager that the JPEG reader and writer share: libjpeg's errors leave the codec
// function through longjmp to its one setjmp, never through C++ frames.
#include <csetjmp>
#include <cstdio>

// clang-format off
#include <jpeglib.h>
// clang-format on

namespace quorlen::jpeg {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

inline void onError(j_common_ptr cinfo) {
    std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Points the codec at `errors`; the caller still calls setjmp(errors.jump) in its own frame.
inline void attach(jpeg_error_mgr*& err, ErrorManager& errors) {
    err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
}

}  // namespace quorlen::jpeg
