#pragma once

#include <string>

#include "desktop/desktop.h"

namespace quorlen {

// The clipboard with the program's private format for file lists, "Tarnwick", beside plain
// text. Short-lived: each command makes one.
class tMyClipboard {
public:
    explicit tMyClipboard(DesktopServices& desktop) : m_desktop(desktop) {}

    bool HasFormat() const;
    // The private block's text up to its first zero byte; `text` is left alone when the
    // clipboard holds no private block.
    void GetFormatText(std::string& text) const;
    void SetFormatText(const std::string& text);
    // The same, with the names as a uri-list for file managers beside them.
    void SetFormatText(const std::string& text, const std::string& uriList);
    // Replaces the clipboard with the text as plain text and under `format` with a zero byte.
    void SetFormatBuffer(const std::string& format, const std::string& text);

private:
    DesktopServices& m_desktop;
};

}  // namespace quorlen
