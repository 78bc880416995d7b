#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace quorlen {

// Exiv2's global state set up once, before any thread reads a file with it: its log silenced
// (what it cannot read our readers report in their own words), BMFF files (CR3) read, and its
// XMP toolkit initialised with a lock, as the toolkit is not thread-safe by itself. Every use
// of Exiv2 calls this first.
void setUpExiv2();

// The XMP toolkit inside Exiv2 0.27 parses packets with shared state: the lock given to it
// covers only its registration of namespaces, and packets parsed on several threads at once
// come out damaged. Every call that parses XMP (XmpParser::decode, and Image::readMetadata,
// which decodes a file's packet) holds this, as does reading the parsed data's namespaces.
[[nodiscard]] std::unique_lock<std::recursive_mutex> lockExiv2Xmp();

// Told, holding lockExiv2Xmp, that a packet declaring `namespaces` namespaces was parsed. Exiv2
// and its toolkit register every namespace they meet and never forget one, and look each one up
// through all the others: over a run of files that declare new ones, that would take ever more
// memory and time, so the registrations are dropped as they grow.
void xmpNamespacesParsed(std::int64_t namespaces);

// Exiv2 parses the XMP it finds as it reads a file, in more places than a reader can look (tag
// 700 of every TIFF structure it meets, BMFF boxes and items, the embedded previews it measures),
// with no screening: a packet of many namespaces takes it minutes. No XML can declare a namespace
// without the word "xmlns", and the parser that Exiv2 checks each packet with refuses a prefix
// that is not declared, so a file in which that word is spelled otherwise (in UTF-8 and both
// UTF-16 orders; other encodings the parser refuses) gives Exiv2 no XMP to parse beyond a quick
// refusal. The metadata readers find and screen the packets that count themselves.
//
// Tells whether the bytes hold the word in any of those forms.
[[nodiscard]] bool mentionsXmlNamespaces(std::span<const std::uint8_t> bytes);
// Spells every such word otherwise, in place.
void hideXmlNamespaces(std::span<std::uint8_t> bytes);

}  // namespace quorlen
