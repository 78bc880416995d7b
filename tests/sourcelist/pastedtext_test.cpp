/*
 * Checks the conversion between file addresses and local paths both ways: a table of addresses is
 * decoded, with an empty string as the refusal, and paths are encoded and, in one case, decoded
 * again.
 */
#include "sourcelist/pastedtext.h"

#include <gtest/gtest.h>

namespace quorlen {
namespace {

TEST(PastedText, FileAddressesAreLocalPathsOrNothing) {
    const struct {
        const char* address;
        const char* path;  // empty: no local file's address
    } cases[] = {
        {"file:///a/b.jpg", "/a/b.jpg"},
        {"FILE:///a/b.jpg", "/a/b.jpg"},
        {"file://localhost/a%20b/%C3%A9.jpg", "/a b/\xC3\xA9.jpg"},
        {"file:/a/b.jpg", "/a/b.jpg"},
        {"file:///a/100%25.jpg", "/a/100%.jpg"},
        {"file://server/a/b.jpg", ""},
        {"file://localhostx/a.jpg", ""},
        {"file:///a/b%2.jpg", ""},
        {"file:///a/b%", ""},
        {"file:///a/b.jpg?x=1", ""},
        {"file:a/b.jpg", ""},
        {"file://", ""},
        {"http://example.org/a.jpg", ""},
        {"/a/b.jpg", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(filePathOfAddress(c.address), c.path) << c.address;
    }
    // A decoded zero byte would cut the path short: no file has it.
    EXPECT_EQ(namedPath("file:///tmp%00/x.jpg"), "");
}

TEST(PastedText, AUriListEncodesWhatWouldEndOrSplitAnAddress) {
    // Four paths give two lines: the relative and the empty one are left out, and each address
    // kept, the last included, ends in CR LF.
    EXPECT_EQ(fileUriList({"/a b/#1 é.jpg", "relative.jpg", "", "/x/~y_z-1.2.jpg"}),
              "file:///a%20b/%231%20%C3%A9.jpg\r\nfile:///x/~y_z-1.2.jpg\r\n");
    // The percent sign must itself be encoded: left bare, "%b/" would read as a broken escape and
    // the address be refused.
    EXPECT_EQ(filePathOfAddress(fileAddress("/a%b/?c#d;e\n.jpg")), "/a%b/?c#d;e\n.jpg");
}

}  // namespace
}  // namespace quorlen
