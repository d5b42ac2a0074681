// What `list` shows of a packed installer, read once into a model that both
// the text and the JSON output are made from.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "pack/installer/identity.h"
#include "pack/pe/pe_resource.h"
#include "pack/read/installer_reader.h"

namespace sfx::pack {

// One file of the payload, whatever the payload's format.
struct ListedRecord {
    int index = 0;            // from 1
    int64_t offset = -1;      // where its record begins in the file; -1: none of its own
    std::string name;         // UTF-8, the path prefix included
    uint64_t size = 0;
    uint64_t packedSize = 0;
    std::string method;       // "store", "deflate"; "lzma+x86", "lzma", "copy" (of an earlier one)
    uint16_t dosDate = 0;
    uint16_t dosTime = 0;
    uint32_t crc32 = 0;
    int attributes = -1;      // DOS attributes; -1 when not known
};

// Each part is filled once read; the first fault stops the reading, with
// the parts read before it kept.
struct Listing {
    std::string installer;
    bool opened = false;               // fileSize is known
    int64_t fileSize = 0;
    std::string architecture;          // the stub's; empty until its headers are read
    bool hasSettings = false;          // the block has the known layout; its fields:
    std::string setupCommand;          // UTF-8
    std::string productTitle;          // UTF-8
    bool passwordSet = false;
    std::string pathPrefix;            // UTF-8
    int32_t recordCount = 0;
    int32_t payloadOffset = 0;
    int32_t totalChunks = 0;
    int32_t expectedFileSize = 0;
    // The solid payload (FormatVersion 7): its two streams, sizes unpacked
    // and packed; its records have no offset of their own and no packed size.
    bool solid = false;
    uint64_t streamUnpacked[2] = {};
    uint64_t streamPacked[2] = {};
    bool hasIdentity = false;
    IdentityInfo identity;
    std::vector<ListedRecord> records;
    bool complete = false;             // every record read; the fields below are set
    uint64_t totalSize = 0;
    uint64_t totalPackedSize = 0;
    int64_t payloadEnd = 0;            // just behind the payload
    PeFacts pe;                        // certificateSize != 0: signed
    std::string fault;                 // empty when complete
    FaultPlace faultPlace;
};

// Reads the settings, the identity and the directory of every record with
// the installer's own reader, without expanding the files. Returns
// listing->complete.
bool ReadListing(const std::string& path, Listing* listing);

// The listing as text: the settings (the password only as set or not set),
// the identity and one line per record: size, packed size, method, time,
// CRC-32 and name; the parts read before a fault when there is one.
void PrintListing(const Listing& listing, std::FILE* out);

// ReadListing and PrintListing; *error is the fault.
bool ListInstaller(const std::string& path, std::FILE* out, std::string* error);

}  // namespace sfx::pack
