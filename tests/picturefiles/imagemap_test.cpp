#include "picturefiles/imagemap.h"

#include <gtest/gtest.h>

#include <algorithm>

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
    EXPECT_NE(imageMapText("/x/a&\"b.png", 1, 1, {}).find("src=\"a&amp;&quot;b.png\""),
              std::string::npos);
}

TEST(ImageMap, AreaLinesEscapeFileNamesForHtml) {
    EXPECT_EQ(mapAreaLine(3, 90, 221, 254, "IMG_0001.jpg"),
              "<area shape=\"rect\" coords=\"3,90,221,254\" href=\"IMG_0001.jpg\" />");
    EXPECT_EQ(mapAreaLine(0, 0, 1, 1, "a&b\"<c>.jpg"),
              "<area shape=\"rect\" coords=\"0,0,1,1\" href=\"a&amp;b&quot;&lt;c&gt;.jpg\" />");
}

TEST(ImageMap, NameReplacesTheExtension) {
    EXPECT_EQ(imageMapFileName("/x/strip.png"), "/x/strip.html");
    EXPECT_EQ(imageMapFileName("/x/strip2.gif"), "/x/strip2.html");
    EXPECT_EQ(imageMapFileName("/x.d/strip"), "/x.d/strip.html");
}

}  // namespace
}  // namespace quorlen
