// list and verify on an installer with the solid payload (FormatVersion 7):
// the parts of listing.cpp and verify.cpp that differ from the record walk.
// Both read through SolidPayloadReader, the one reader of that payload.
#pragma once

#include <cstdio>
#include <string>

#include "pack/pe/pe_resource.h"
#include "pack/read/installer_reader.h"
#include "pack/read/listing.h"
#include "pack/read/verify.h"

namespace sfx::pack {

// The solid payload's streams and entries into listing (records, totals,
// payload end). Checks the head, the table and every name; expands nothing.
bool ReadSolidListing(InstallerReader* reader, Listing* listing, std::string* error);

// The solid part of `list`'s text: the streams, one line per entry (size,
// method, time, attributes, CRC-32, name), the totals and the signature's
// place once complete.
void PrintSolidListing(const Listing& listing, std::FILE* out);

// Every check of the head, table and names, then both streams decoded and
// every file's CRC-32 compared; fills the report from records on.
bool VerifySolidPayload(InstallerReader* reader, VerifyReport* report);

}  // namespace sfx::pack
