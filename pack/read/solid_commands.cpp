/*
 * Serves the list and verify commands for installers with a solid payload. Both readers open a
 * SolidPayloadReader through the InstallerReader: listing copies the table's entries into the
 * Listing model, which the printing function later turns into text, while verifying also expands
 * the streams and gathers warnings in the report. Faults end the work with false; warnings are
 * collected and do not.
 */
#include "pack/read/solid_commands.h"

#include <cinttypes>

#include "pack/installer/payload_names.h"
#include "pack/text/codepage.h"
#include "pack/text/dos_time.h"

namespace sfx::pack {

namespace {

// How an entry's bytes are stored: in the filtered stream, the other one,
// or as a copy of an earlier entry.
const char* EntryMethod(const SolidEntry& e) {
    // Original is tested first, so a copy is named as one whatever its Stream says.
    if (e.Original != kSolidNoOriginal) return "copy";
    return e.Stream == kSolidPeStream ? "lzma+x86" : "lzma";
}

// The attribute bits as letters: read-only, hidden, system, archive.
std::string AttributeLetters(uint8_t a) {
    // Each letter has a fixed position: 0x21 gives "R--A". Bits other than these four are not
    // shown.
    std::string s;
    s += (a & 0x01) ? 'R' : '-';
    s += (a & 0x02) ? 'H' : '-';
    s += (a & 0x04) ? 'S' : '-';
    s += (a & 0x20) ? 'A' : '-';
    return s;
}

std::string EntryTime(const SolidEntry& e) {
    return FormatDosDateTime(RecordDosDate(e.DosDateTime), RecordDosTime(e.DosDateTime));
}

}  // namespace

bool ReadSolidListing(InstallerReader* reader, Listing* listing, std::string* error) {
    SolidPayloadReader solid;
    // A failed open returns before the listing is changed, so solid stays false and no entries are
    // added.
    if (!reader->OpenSolid(&solid, error)) return false;
    const SolidHead& head = solid.head();
    listing->solid = true;
    for (int s = 0; s < 2; ++s) {
        listing->streamUnpacked[s] = head.Streams[s].UnpackedSize;
        listing->streamPacked[s] = head.Streams[s].PackedSize;
    }
    int index = 0;
    for (const SolidFileInfo& f : solid.files()) {
        const SolidEntry& e = f.entry;
        ListedRecord r;
        // Numbered from 1, as in the record walk. The offset and packedSize keep their defaults,
        // -1 and 0, since entries share the streams.
        r.index = ++index;
        r.name = Cp1252ToUtf8(e.Name);
        r.size = e.Size;
        r.method = EntryMethod(e);
        r.dosDate = RecordDosDate(e.DosDateTime);
        r.dosTime = RecordDosTime(e.DosDateTime);
        r.crc32 = e.Crc32;
        r.attributes = e.Attributes;
        listing->records.push_back(r);
        // Copies count with their full size: a 100-byte file and one copy of it add 200, though
        // the bytes are stored once.
        listing->totalSize += e.Size;
    }
    listing->payloadEnd = solid.payloadEnd();
    // Measured as the span from the payload's start to its end, so it includes the head and the
    // table as well as the packed streams.
    listing->totalPackedSize =
        static_cast<uint64_t>(solid.payloadEnd() - reader->block().PayloadOffset);
    return true;
}

void PrintSolidListing(const Listing& l, std::FILE* out) {
    std::fprintf(out, "compression     lzma, solid: stream 0 (x86 filter) %" PRIu64 " -> %" PRIu64
                      " bytes, stream 1 %" PRIu64 " -> %" PRIu64 " bytes\n",
                 l.streamUnpacked[0], l.streamPacked[0], l.streamUnpacked[1], l.streamPacked[1]);
    std::fprintf(out, "\n%10s  %-8s  %-19s  %-4s  %-8s  %s\n", "size", "method", "time", "attr",
                 "crc32", "name");
    for (const ListedRecord& r : l.records) {
        std::fprintf(out, "%10" PRIu64 "  %-8s  %-19s  %-4s  %08x  %s\n", r.size, r.method.c_str(),
                     FormatDosDateTime(r.dosDate, r.dosTime).c_str(),
                     AttributeLetters(static_cast<uint8_t>(r.attributes)).c_str(),
                     static_cast<unsigned>(r.crc32), PrintableName(r.name).c_str());
    }
    if (!l.complete) return;
    // Counts the entries actually listed, not the block's RecordCount.
    std::fprintf(out, "%10" PRIu64 "  %zu file%s, %" PRIu64 " bytes packed\n", l.totalSize,
                 l.records.size(), l.records.size() == 1 ? "" : "s", l.totalPackedSize);
    std::fprintf(out, "signature       %s\n", DescribeSignature(l.pe, l.payloadEnd).c_str());
}

// Needs report->pe filled in beforehand, as the signature check at the end reads it.
bool VerifySolidPayload(InstallerReader* reader, VerifyReport* report) {
    SolidPayloadReader solid;
    if (!reader->OpenSolid(&solid, &report->fault)) return false;
    // The callbacks drop the bytes and only let the decoding go on: Expand compares each stored
    // file's CRC-32 itself, so nothing is written.
    const auto ignore = [](uint32_t, const uint8_t*, size_t, std::string*) { return true; };
    const auto done = [](uint32_t, std::string*) { return true; };
    if (!solid.Expand(ignore, done, &report->fault)) return false;
    // Each warning with its place: the entry (its number from 1 and name;
    // entries share the streams, so no offset of their own).
    const auto warn = [report](const FaultPlace& place, const std::string& text) {
        report->warnings.push_back(text);
        report->warningPlaces.push_back(place);
    };
    std::vector<std::string> relativeNames;
    int index = 0;
    for (const SolidFileInfo& f : solid.files()) {
        ++index;
        const uint32_t time = f.entry.DosDateTime;
        // A bad time is only a warning; the loop goes on, so several entries can each report one.
        if (!IsValidDosDateTime(RecordDosDate(time), RecordDosTime(time))) {
            FaultPlace place;
            place.record = index;
            place.name = Cp1252ToUtf8(f.entry.Name);
            warn(place, DescribeSolidEntry(f) + ": its DosDateTime " + EntryTime(f.entry) +
                            " is no valid date and time");
        }
        relativeNames.push_back(f.relativeDir + f.fileName);
        // Copies are included here too, so this can exceed the number of bytes decoded.
        report->expandedBytes += f.entry.Size;
    }
    report->records = static_cast<int>(solid.files().size());
    report->payloadEnd = solid.payloadEnd();
    InstallerSettings settings;
    // Of the settings only the setup command is filled in for the name check, next to the folder
    // and file names gathered above.
    settings.setupCommand = reader->block().SetupCommand;
    for (const std::string& w : CheckPayloadNames(settings, relativeNames)) {
        warn(FaultPlace(), w);
    }
    // A certificate that starts before the payload's end overlaps it: offset 9000 with a payload
    // ending at 10000 gives a warning, offset 10000 does not. A certificateSize of 0 means
    // unsigned, so there is nothing to compare.
    if (report->pe.certificateSize != 0 && report->pe.certificateOffset < report->payloadEnd) {
        FaultPlace place;
        place.offset = report->pe.certificateOffset;
        warn(place, DescribeSignature(report->pe, report->payloadEnd));
    }
    // Reached with warnings too: sound means that the payload opened and expanded without a fault.
    report->sound = true;
    return true;
}

}  // namespace sfx::pack
