#include "picturefiles/imagemap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <regex>
#include <string>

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

TEST(RunIndex, TextIsEscapedAndStaysValidUtf8) {
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"a&b<c>\"d'.jpg", "a&amp;b&lt;c&gt;&quot;d'.jpg"},
        // Two-, three- and four-byte sequences are kept as they are.
        {"K\xC3\xB6ln \xE2\x82\xAC \xF0\x9F\x93\xB7.jpg",
         "K\xC3\xB6ln \xE2\x82\xAC \xF0\x9F\x93\xB7.jpg"},
        // A name in Latin-1, an overlong slash, a surrogate, a sequence cut short, a value past
        // U+10FFFF: one replacement a byte that is no UTF-8.
        {"\xE9t\xE9.jpg", "\uFFFDt\uFFFD.jpg"},
        {"a\xC0\xAF"
         "b",
         "a\uFFFD\uFFFDb"},
        {"\xED\xA0\x80.jpg", "\uFFFD\uFFFD\uFFFD.jpg"},
        {"cut\xE2\x82", "cut\uFFFD\uFFFD"},
        {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        // Controls (C0, DEL, C1) and noncharacters are not allowed in a page's text.
        {"new\nline\ttab\x7F"
         "del\xC2\x85"
         "c1\xEF\xBF\xBE",
         "new\uFFFDline\uFFFDtab\uFFFDdel\uFFFDc1\uFFFD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(escapeHtmlText(c.name), c.text) << c.name;
    }
}

TEST(RunIndex, DatesReadTheSameInEveryLocale) {
    constexpr std::int64_t kSecond = 1'000'000;
    const DateTaken utc{1'560'517'350 * kSecond, 0};  // 2019-06-14 13:02:30 UTC
    const struct {
        DateTaken date;
        const char* text;
    } dates[] = {
        {utc, "2019-06-14 13:02"},
        // The clock time the photograph was taken in, whichever side of midnight.
        {{utc.micros, 2 * 3600}, "2019-06-14 15:02"},
        {{utc.micros, -14 * 3600}, "2019-06-13 23:02"},
        {{-kSecond / 2, 0}, "1969-12-31 23:59"},
        // Past the years 1 to 9999, and with an offset that would overflow: the nearest ends.
        {{std::numeric_limits<std::int64_t>::min(), -14 * 3600}, "0001-01-01 00:00"},
        {{std::numeric_limits<std::int64_t>::max(), 14 * 3600}, "9999-12-31 23:59"},
    };
    for (const auto& d : dates) {
        EXPECT_EQ(indexDate(d.date, true), d.text) << d.date.micros;
        EXPECT_EQ(indexDate(d.date, false), std::string(d.text).substr(0, 10)) << d.date.micros;
    }
    const DateTaken sameMinute{utc.micros + 20 * kSecond, 0};
    const DateTaken sameDay{utc.micros + 3 * 3600 * kSecond, 0};
    const DateTaken nextDay{utc.micros + 24 * 3600 * kSecond, 0};
    EXPECT_EQ(indexDateRange(utc, sameMinute, true), "2019-06-14 13:02");
    EXPECT_EQ(indexDateRange(utc, sameDay, true), "2019-06-14 13:02 \u2013 16:02");
    EXPECT_EQ(indexDateRange(utc, nextDay, true), "2019-06-14 13:02 \u2013 2019-06-15 13:02");
    EXPECT_EQ(indexDateRange(utc, sameDay, false), "2019-06-14");
    EXPECT_EQ(indexDateRange(utc, nextDay, false), "2019-06-14 \u2013 2019-06-15");
}

// A run's span counts capture times only: a file's time (when it was copied, years later) is no
// day a photograph was taken; with none recorded there is no span, unless file times are asked.
TEST(RunIndex, DateSpansCountCaptureTimesOnly) {
    constexpr std::int64_t kSecond = 1'000'000;
    const DateTaken first{1'186'394'400 * kSecond, 0};                     // 2007-08-06 10:00
    const DateTaken last{first.micros + 26 * 3600 * kSecond, 0};           // 2007-08-07 12:00
    const DateTaken copied{1'799'096'460 * kSecond, 0, true};              // 2027-01-04 21:01
    const DateTaken older{first.micros - 400 * 86400 * kSecond, 0, true};  // 2006-07-02
    const struct {
        std::vector<DateTaken> dates;
        const char* captured;
        const char* files;
    } cases[] = {
        {{last, copied, first}, "2007-08-06 \u2013 2007-08-07", "2027-01-04"},
        {{older, first, copied}, "2007-08-06", "2006-07-02 \u2013 2027-01-04"},
        {{copied}, "", "2027-01-04"},
        {{first}, "2007-08-06", ""},
        {{}, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dateRangeOf(c.dates, false), c.captured) << c.captured;
        EXPECT_EQ(dateRangeOf(c.dates, false, true), c.files) << c.files;
    }
    EXPECT_EQ(dateRangeOf(std::vector{last, copied, first}, true),
              "2007-08-06 10:00 \u2013 2007-08-07 12:00");
}

}  // namespace
}  // namespace quorlen
