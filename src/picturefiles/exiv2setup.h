#pragma once

namespace quorlen {

// Exiv2's global state set up once, before any thread reads a file with it: its log silenced
// (what it cannot read our readers report in their own words), BMFF files (CR3) read, and its
// XMP toolkit initialised with a lock, as the toolkit is not thread-safe by itself. Every use
// of Exiv2 calls this first.
void setUpExiv2();

}  // namespace quorlen
