#include "picturefiles/xmprepeats.h"

#include <expat.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quorlen::camera_module {
namespace {

// expat gives a name in a namespace as its URI, this separator and its local name.
constexpr char kSeparator = '\x01';
const std::string kRdf = std::string("http://www.w3.org/1999/02/22-rdf-syntax-ns#") + kSeparator;
const std::string kXml = std::string("http://www.w3.org/XML/1998/namespace") + kSeparator;
// Real packets nest a dozen deep; Exiv2's own check refuses a thousand.
constexpr std::size_t kMostDepth = 1000;

struct Range {
    std::size_t begin;
    std::size_t end;
};

using Scope = std::map<std::string, Range>;

struct Frame {
    std::string name;
    std::size_t begin = 0;
    std::size_t tagBytes = 0;
    bool isProperty = false;      // a property of the node its parent stands for
    Scope* properties = nullptr;  // where the properties this element holds are counted
    Scope own;
};

struct Walk {
    XML_Parser parser = nullptr;
    std::string_view text;
    std::deque<Frame> open;  // a deque, so that a frame's own scope stays where it is
    Scope top;               // every top-level description describes the one resource
    std::vector<Range> repeated;
    bool failed = false;

    void fail() {
        failed = true;
        XML_StopParser(parser, XML_FALSE);
    }

    void count(Scope& scope, const std::string& key, Range range) {
        const auto [found, added] = scope.try_emplace(key, range);
        if (!added) {
            repeated.push_back(found->second);
            found->second = range;
        }
    }
};

bool space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The places of a start tag's attributes, each from the blank before it to its closing quote,
// namespace declarations left out as expat leaves them out of its list.
std::optional<std::vector<Range>> attributePlaces(std::string_view tag, std::size_t at) {
    std::vector<Range> places;
    std::size_t i = 1;
    while (i < tag.size() && !space(tag[i]) && tag[i] != '/' && tag[i] != '>') {
        ++i;
    }
    while (true) {
        const std::size_t blank = i;
        while (i < tag.size() && space(tag[i])) {
            ++i;
        }
        if (i >= tag.size() || tag[i] == '/' || tag[i] == '>') {
            return places;
        }
        const std::size_t nameBegin = i;
        while (i < tag.size() && !space(tag[i]) && tag[i] != '=') {
            ++i;
        }
        const std::string_view name = tag.substr(nameBegin, i - nameBegin);
        while (i < tag.size() && space(tag[i])) {
            ++i;
        }
        if (i + 1 >= tag.size() || tag[i] != '=') {
            return std::nullopt;
        }
        ++i;
        while (i < tag.size() && space(tag[i])) {
            ++i;
        }
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) {
            return std::nullopt;
        }
        const std::size_t close = tag.find(tag[i], i + 1);
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        i = close + 1;
        if (name != "xmlns" && !name.starts_with("xmlns:")) {
            places.push_back({at + blank, at + i});
        }
    }
}

void XMLCALL started(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto& walk = *static_cast<Walk*>(data);
    if (walk.failed) {
        return;
    }
    if (walk.open.size() >= kMostDepth) {
        walk.fail();
        return;
    }
    const auto begin = static_cast<std::size_t>(XML_GetCurrentByteIndex(walk.parser));
    const auto bytes = static_cast<std::size_t>(XML_GetCurrentByteCount(walk.parser));
    Frame* const parent = walk.open.empty() ? nullptr : &walk.open.back();
    Frame& frame = walk.open.emplace_back();
    frame.name = name;
    frame.begin = begin;
    frame.tagBytes = bytes;
    const bool inRdf = frame.name.starts_with(kRdf);
    frame.isProperty = parent != nullptr && parent->properties != nullptr && !inRdf;
    bool resource = false;
    for (const XML_Char** a = attributes; *a != nullptr; a += 2) {
        resource = resource || (kRdf + "parseType" == a[0] && std::string_view(a[1]) == "Resource");
    }
    // The nodes whose attributes and child elements are properties: descriptions, and structures
    // written as resources (a property's or an array item's).
    if (frame.name == kRdf + "Description") {
        frame.properties =
            parent != nullptr && parent->name == kRdf + "RDF" ? &walk.top : &frame.own;
    } else if (resource && (frame.isProperty || frame.name == kRdf + "li")) {
        frame.properties = &frame.own;
    }
    if (frame.properties == nullptr || begin > walk.text.size() ||
        bytes > walk.text.size() - begin) {
        return;
    }
    const auto places = attributePlaces(walk.text.substr(begin, bytes), begin);
    std::size_t count = 0;
    while (attributes[2 * count] != nullptr) {
        ++count;
    }
    if (!places || places->size() != count) {
        walk.fail();
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view key = attributes[2 * i];
        // rdf:about, xml:lang and attributes of no namespace say nothing of the resource.
        if (!key.starts_with(kRdf) && !key.starts_with(kXml) &&
            key.find(kSeparator) != std::string_view::npos) {
            walk.count(*frame.properties, std::string(key), (*places)[i]);
        }
    }
}

void XMLCALL ended(void* data, const XML_Char*) {
    auto& walk = *static_cast<Walk*>(data);
    if (walk.failed || walk.open.empty()) {
        return;
    }
    const Frame& frame = walk.open.back();
    const auto bytes = static_cast<std::size_t>(XML_GetCurrentByteCount(walk.parser));
    // An empty-element tag ends where it starts, with nothing of its own.
    const std::size_t end =
        bytes == 0 ? frame.begin + frame.tagBytes
                   : static_cast<std::size_t>(XML_GetCurrentByteIndex(walk.parser)) + bytes;
    if (frame.isProperty && walk.open.size() >= 2) {
        Frame& parent = walk.open[walk.open.size() - 2];
        walk.count(*parent.properties, frame.name, Range{frame.begin, end});
    }
    walk.open.pop_back();
}

}  // namespace

std::optional<std::string> withoutRepeatedProperties(std::string_view packet) {
    while (!packet.empty() && packet.back() == '\0') {
        packet.remove_suffix(1);  // padding some writers leave, which expat takes for junk
    }
    const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(
        XML_ParserCreateNS(nullptr, kSeparator), XML_ParserFree);
    if (parser == nullptr || packet.size() > static_cast<std::size_t>(INT32_MAX)) {
        return std::nullopt;
    }
    Walk walk;
    walk.parser = parser.get();
    walk.text = packet;
    XML_SetUserData(parser.get(), &walk);
    XML_SetElementHandler(parser.get(), started, ended);
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    if (XML_Parse(parser.get(), packet.data(), static_cast<int>(packet.size()), XML_TRUE) !=
            XML_STATUS_OK ||
        walk.failed || walk.repeated.empty()) {
        return std::nullopt;
    }
    std::sort(walk.repeated.begin(), walk.repeated.end(),
              [](const Range& a, const Range& b) { return a.begin < b.begin; });
    std::string copy;
    copy.reserve(packet.size());
    std::size_t from = 0;
    for (const Range& range : walk.repeated) {
        if (range.begin < from) {
            continue;  // inside a property already taken out
        }
        copy.append(packet.substr(from, range.begin - from));
        from = range.end;
    }
    copy.append(packet.substr(from));
    return copy;
}

}  // namespace quorlen::camera_module
