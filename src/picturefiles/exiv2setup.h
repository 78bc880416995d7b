#pragma once

#include <cstdint>
#include <mutex>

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

}  // namespace quorlen
