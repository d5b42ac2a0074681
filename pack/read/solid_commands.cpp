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
    if (e.Original != kSolidNoOriginal) return "copy";
    return e.Stream == kSolidPeStream ? "lzma+x86" : "lzma";
}

// The attribute bits as letters: read-only, hidden, system, archive.
std::string AttributeLetters(uint8_t a) {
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

bool ListSolidFiles(InstallerReader* reader, const PeFacts& pe, std::FILE* out,
                    std::string* error) {
    SolidPayloadReader solid;
    if (!reader->OpenSolid(&solid, error)) return false;
    const SolidHead& head = solid.head();
    std::fprintf(out, "compression     lzma, solid: stream 0 (x86 filter) %" PRIu64 " -> %" PRIu64
                      " bytes, stream 1 %" PRIu64 " -> %" PRIu64 " bytes\n",
                 head.Streams[0].UnpackedSize, head.Streams[0].PackedSize,
                 head.Streams[1].UnpackedSize, head.Streams[1].PackedSize);
    std::fprintf(out, "\n%10s  %-8s  %-19s  %-4s  %-8s  %s\n", "size", "method", "time", "attr",
                 "crc32", "name");
    uint64_t size = 0;
    for (const SolidFileInfo& f : solid.files()) {
        const SolidEntry& e = f.entry;
        std::fprintf(out, "%10" PRIu64 "  %-8s  %-19s  %-4s  %08x  %s\n", e.Size, EntryMethod(e),
                     EntryTime(e).c_str(), AttributeLetters(e.Attributes).c_str(),
                     static_cast<unsigned>(e.Crc32),
                     PrintableName(Cp1252ToUtf8(e.Name)).c_str());
        size += e.Size;
    }
    const uint64_t packed = static_cast<uint64_t>(solid.payloadEnd() - reader->block().PayloadOffset);
    std::fprintf(out, "%10" PRIu64 "  %zu file%s, %" PRIu64 " bytes packed\n", size,
                 solid.files().size(), solid.files().size() == 1 ? "" : "s", packed);
    std::fprintf(out, "signature       %s\n", DescribeSignature(pe, solid.payloadEnd()).c_str());
    return true;
}

bool VerifySolidPayload(InstallerReader* reader, VerifyReport* report) {
    SolidPayloadReader solid;
    if (!reader->OpenSolid(&solid, &report->fault)) return false;
    const auto ignore = [](uint32_t, const uint8_t*, size_t, std::string*) { return true; };
    const auto done = [](uint32_t, std::string*) { return true; };
    if (!solid.Expand(ignore, done, &report->fault)) return false;
    std::vector<std::string> relativeNames;
    for (const SolidFileInfo& f : solid.files()) {
        const uint32_t time = f.entry.DosDateTime;
        if (!IsValidDosDateTime(RecordDosDate(time), RecordDosTime(time))) {
            report->warnings.push_back(DescribeSolidEntry(f) + ": its DosDateTime " +
                                       EntryTime(f.entry) + " is no valid date and time");
        }
        relativeNames.push_back(f.relativeDir + f.fileName);
        report->expandedBytes += f.entry.Size;
    }
    report->records = static_cast<int>(solid.files().size());
    report->payloadEnd = solid.payloadEnd();
    InstallerSettings settings;
    settings.setupCommand = reader->block().SetupCommand;
    for (const std::string& w : CheckPayloadNames(settings, relativeNames)) {
        report->warnings.push_back(w);
    }
    if (report->pe.certificateSize != 0 && report->pe.certificateOffset < report->payloadEnd) {
        report->warnings.push_back(DescribeSignature(report->pe, report->payloadEnd));
    }
    report->sound = true;
    return true;
}

}  // namespace sfx::pack
