/*
 * Stores a file list on the clipboard as plain text and as a private block closed by a zero byte.
 * Only the private block is tested for and read back, so plain text from elsewhere is not taken
 * for a list.
 */
#include "myclipboard.h"

#include "sourcelist/namesblock.h"

namespace quorlen {

bool tMyClipboard::HasFormat() const {
    return m_desktop.clipboardFlavour(kPrivateClipboardFormat).has_value();
}

void tMyClipboard::GetFormatText(std::string& text) const {
    if (const auto block = m_desktop.clipboardFlavour(kPrivateClipboardFormat)) {
        text = blockText(*block);
    }
}

void tMyClipboard::SetFormatText(const std::string& text) {
    SetFormatBuffer(kPrivateClipboardFormat, text);
}

void tMyClipboard::SetFormatText(const std::string& text, const std::string& uriList) {
    std::string block = text;
    block.push_back('\0');
    m_desktop.setClipboardFlavours(
        {{"text/plain", text}, {kPrivateClipboardFormat, block}, {"text/uri-list", uriList}});
}

void tMyClipboard::SetFormatBuffer(const std::string& format, const std::string& text) {
    // The zero byte goes on a copy, which leaves the plain text flavour without it.
    std::string block = text;
    block.push_back('\0');
    m_desktop.setClipboardFlavours({{"text/plain", text}, {format, block}});
}

}  // namespace quorlen
