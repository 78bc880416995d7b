#include "picturefiles/imagemap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

namespace quorlen {
namespace {

TEST(ImageMap, LinesEndInCrLfAroundTheAreaLines) {
    const std::vector<std::string> areas{
        "<area shape=\"rect\" coords=\"3,90,221,254\" href=\"a.jpg\" />",
        "<area shape=\"rect\" coords=\"227,90,445,254\" href=\"b.jpg\" />",
        "<area shape=\"rect\" coords=\"451,90,669,254\" href=\"c.jpg\" />"};
    EXPECT_EQ(imageMapText("/home/u/strip.png", 1121, 792, areas),
              "<img src=\"strip.png\" width=\"1121\" height=\"792\" alt=\"Quorlen\" "
              "usemap=\"#quorlen\" />\r\n"
              "\r\n"
              "<map id=\"quorlen\" name=\"quorlen\" />\r\n" +
                  areas[0] + "\r\n" + areas[1] + "\r\n" + areas[2] +
                  "\r\n"
                  "</map>\r\n");
    // A single photograph previewed before any page: four lines.
    const std::string single = imageMapText("/x/one.jpg", 10, 20, {});
    EXPECT_EQ(std::count(single.begin(), single.end(), '\n'), 4);
    EXPECT_NE(imageMapText("/x/a&\"b c.png", 1, 1, {}).find("src=\"a%26%22b%20c.png\""),
              std::string::npos);
}

std::string percentDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

TEST(ImageMap, AreaLinksLeadToTheFileWhateverItsName) {
    EXPECT_EQ(mapAreaLink(3, 90, 221, 254, percentEncodedName("IMG_0001.jpg")),
              "<area shape=\"rect\" coords=\"3,90,221,254\" href=\"IMG_0001.jpg\" />");
    const std::regex area(R"re(^<area shape="rect" coords="0,0,1,1" href="([^"<>&\s]*)" />$)re");
    for (const std::string name :
         {"hash#frag.jpg", "pct%20q?x=1.jpg", "back\\slash.jpg", "new\nline.jpg", "tab\t.jpg",
          "a&b\"<c>.jpg", "c:colon.jpg", "K\xC3\xB6ln (2).jpg", "plain-name_1.jpg"}) {
        const std::string line = mapAreaLink(0, 0, 1, 1, percentEncodedName(name));
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, area)) << line;
        // Nothing is left that would end the path, start a scheme or split the line.
        const std::string href = match[1];
        EXPECT_EQ(href.find_first_of("#?\\: \r\n\t"), std::string::npos) << href;
        EXPECT_EQ(percentDecoded(href), name);
    }
}

TEST(ImageMap, NameReplacesTheExtension) {
    EXPECT_EQ(imageMapFileName("/x/strip.png"), "/x/strip.html");
    EXPECT_EQ(imageMapFileName("/x/strip2.gif"), "/x/strip2.html");
    EXPECT_EQ(imageMapFileName("/x.d/strip"), "/x.d/strip.html");
}

}  // namespace
}  // namespace quorlen
