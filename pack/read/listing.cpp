/*
 * Collects what a packed installer says about itself into a Listing and prints that model as
 * aligned text. ReadListing works from the outside in: the file, its headers, the settings block,
 * the identity, then the payload, either as a solid one or by walking its records. Each stage sets
 * its own flag or fields, and a fault ends the reading with the earlier ones still in place.
 * PrintListing tests those flags in the same order, so a partly read installer prints as far as it
 * was read. ListInstaller joins the two and hands the fault to its caller.
 */
#include "pack/read/listing.h"

#include <cinttypes>

#include "pack/installer/identity.h"
#include "pack/installer/installer_texts.h"
#include "pack/read/solid_commands.h"
#include "pack/text/codepage.h"
#include "pack/text/dos_time.h"

namespace sfx::pack {

namespace {

std::string Text(const std::string& field) {
    return field.empty() ? std::string("(none)") : PrintableName(field);
}

ListedRecord ToListed(const RecordInfo& r) {
    ListedRecord l;
    l.index = r.index;
    l.offset = r.offset;
    // The length comes from NameLength, so the name is copied without looking for a terminating
    // zero.
    l.name = Cp1252ToUtf8(std::string(r.head.Name, static_cast<size_t>(r.head.NameLength)));
    l.size = r.member.size;
    l.packedSize = r.member.packedSize;
    // Only 8 is told apart here; another method number would show as "store".
    l.method = r.member.method == 8 ? "deflate" : "store";
    l.dosDate = RecordDosDate(r.head.DosDateTime);
    l.dosTime = RecordDosTime(r.head.DosDateTime);
    l.crc32 = r.member.crc;
    l.attributes = r.member.attributes;
    return l;
}

// For faults the reader itself met: takes over the reader's place and returns false, so callers
// can leave in one statement. The fault text is already in the listing by then.
bool Fail(const InstallerReader& reader, Listing* listing) {
    listing->faultPlace = reader.faultPlace();
    return false;
}

// "de, en (the first where the user's language is not among them)".
std::string LanguagesText(const IdentityInfo& identity) {
    std::string text;
    // The separator goes in front of each tag but the first: "de" and "en" give "de, en".
    for (uint16_t id : identity.languages) text += (text.empty() ? "" : ", ") + LanguageTag(id);
    if (text.empty()) return "(none)";
    // With a single language there is no choice to explain, so the note is left out.
    if (identity.languages.size() > 1) {
        text += identity.languagesOrdered
                    ? " (the first where the user's language is not among them)"
                    : " (as Windows picks them)";
    }
    return text;
}

// The identity the stub part carries: version, icon sizes, execution level.
void PrintIdentity(const IdentityInfo& identity, std::FILE* out) {
    if (identity.hasVersion) {
        std::fprintf(out, "file version    %s\n", identity.fileVersion.c_str());
        std::fprintf(out, "product version %s\n", identity.productVersion.c_str());
        for (const auto& s : identity.strings) {
            // The name column is padded to 17 bytes, not characters, so names with multi-byte
            // UTF-8 characters line up less well.
            std::fprintf(out, "  %-17s %s\n", PrintableName(s.first).c_str(),
                         PrintableName(s.second).c_str());
        }
    } else {
        std::fprintf(out, "version         (none)\n");
    }
    std::string sizes;
    for (const GroupIconEntry& e : identity.icon) {
        sizes += (sizes.empty() ? "" : ", ") + std::to_string(e.width) + "x" +
                 std::to_string(e.height) + " (" + std::to_string(e.bitCount) + " bit)";
    }
    std::fprintf(out, "icon            %s\n", sizes.empty() ? "(none)" : sizes.c_str());
    std::fprintf(out, "execution level %s\n",
                 identity.executionLevel.empty() ? "(not requested)"
                                                 : PrintableName(identity.executionLevel).c_str());
    // uiAccess lets the installer drive other programs' windows, elevated
    // ones included; shown whenever the manifest asks for it.
    if (identity.uiAccess == "true") std::fprintf(out, "ui access       true (uiAccess)\n");
    std::fprintf(out, "languages       %s\n", LanguagesText(identity).c_str());
}

}  // namespace

bool ReadListing(const std::string& path, Listing* listing) {
    *listing = Listing();
    // Set after the reset above, which would otherwise clear it. The path is thus known even when
    // opening fails.
    listing->installer = path;
    InstallerReader reader;
    // An alias into the listing: the calls below write their fault text straight into the model.
    std::string& fault = listing->fault;
    if (!reader.Open(path, &fault)) return Fail(reader, listing);
    listing->opened = true;
    listing->fileSize = reader.fileSize();
    PeFacts pe;
    if (!reader.ReadHeaderFacts(&pe, &fault)) return Fail(reader, listing);
    listing->architecture = MachineName(pe.machine);
    if (reader.HasKnownLayout()) {
        const ConfigBlock& b = reader.block();
        listing->hasSettings = true;
        // Fields without their terminating zero are refused just below; the
        // text up to the field's end is shown until then.
        const auto field = [](const char* f, size_t size) {
            // The size bound matters because this runs before CheckBlock: a field filled to its
            // last byte gives n == size and no read beyond it.
            size_t n = 0;
            while (n < size && f[n] != '\0') ++n;
            return Cp1252ToUtf8(std::string(f, n));
        };
        listing->setupCommand = field(b.SetupCommand, sizeof b.SetupCommand);
        listing->productTitle = field(b.ProductTitle, sizeof b.ProductTitle);
        // Only the first byte is looked at; the password's text does not enter the listing.
        listing->passwordSet = b.Password[0] != '\0';
        listing->pathPrefix = field(b.PathPrefix, sizeof b.PathPrefix);
        listing->recordCount = b.RecordCount;
        listing->payloadOffset = b.PayloadOffset;
        listing->totalChunks = b.TotalChunks;
        listing->expectedFileSize = b.ExpectedFileSize;
    }
    // Comes after the fields are copied, so that a refused block can still be shown with its
    // settings.
    if (!reader.CheckBlock(&fault)) return Fail(reader, listing);
    if (!ReadIdentity(reader.StubPart(), &listing->identity, &fault)) {
        // This fault comes from ReadIdentity and not from the reader, so the text is told where it
        // arose and the place stays empty.
        fault = "the stub part: " + fault;
        listing->faultPlace = FaultPlace();
        return false;
    }
    listing->hasIdentity = true;
    // The solid payload has its own table in place of the record walk. ReadSolidListing fills
    // records, totals and payloadEnd; pe and complete are set here only after it succeeds.
    if (reader.IsSolid()) {
        if (!ReadSolidListing(&reader, listing, &fault)) {
            listing->faultPlace = FaultPlace();
            return false;
        }
        listing->pe = pe;
        listing->complete = true;
        return true;
    }
    RecordTotals totals;
    const bool walked = reader.WalkRecords(
        [&](const RecordInfo& r) {
            // Records and sums are added while the walk runs, so the ones handed over before a
            // fault stay in the listing.
            listing->records.push_back(ToListed(r));
            listing->totalSize += r.member.size;
            listing->totalPackedSize += r.member.packedSize;
            return true;
        },
        &totals, &fault);
    if (!walked) return Fail(reader, listing);
    listing->payloadEnd = totals.end;
    listing->pe = pe;
    listing->complete = true;
    return true;
}

// Prints from the model alone and does not touch the installer. Each early return matches a stage
// at which ReadListing can stop.
void PrintListing(const Listing& l, std::FILE* out) {
    if (!l.opened) return;
    std::fprintf(out, "installer       %s (%" PRId64 " bytes)\n", l.installer.c_str(), l.fileSize);
    // Still empty when the file opened but its headers could not be read.
    if (l.architecture.empty()) return;
    std::fprintf(out, "stub            %s\n", l.architecture.c_str());
    if (l.hasSettings) {
        std::fprintf(out, "setup command   %s\n", Text(l.setupCommand).c_str());
        std::fprintf(out, "product title   %s\n", Text(l.productTitle).c_str());
        std::fprintf(out, "password        %s\n", l.passwordSet ? "set" : "not set");
        std::fprintf(out, "path prefix     %s\n", Text(l.pathPrefix).c_str());
        std::fprintf(out, "payload         %d records from offset %d, %d chunks, file size %d\n",
                     l.recordCount, l.payloadOffset, l.totalChunks, l.expectedFileSize);
    }
    if (!l.hasIdentity) return;
    PrintIdentity(l.identity, out);
    if (l.solid) {
        PrintSolidListing(l, out);
        return;
    }
    std::fprintf(out, "\n%10s %10s  %-7s  %-19s  %-8s  %s\n", "size", "packed", "method", "time",
                 "crc32", "name");
    for (const ListedRecord& r : l.records) {
        // The CRC is padded with zeros to eight digits: 0x1a2b prints as 00001a2b.
        std::fprintf(out, "%10" PRIu64 " %10" PRIu64 "  %-7s  %-19s  %08x  %s\n", r.size,
                     r.packedSize, r.method.c_str(), FormatDosDateTime(r.dosDate, r.dosTime).c_str(),
                     static_cast<unsigned>(r.crc32), PrintableName(r.name).c_str());
    }
    // Rows read before a fault are shown, but totals and signature would mislead for a partial
    // walk, so they need complete.
    if (!l.complete) return;
    std::fprintf(out, "%10" PRIu64 " %10" PRIu64 "  %d file%s\n", l.totalSize, l.totalPackedSize,
                 l.recordCount, l.recordCount == 1 ? "" : "s");
    std::fprintf(out, "signature       %s\n", DescribeSignature(l.pe, l.payloadEnd).c_str());
}

// Prints before reporting, so the parts read ahead of a fault reach the output as well. *error is
// left alone on success.
bool ListInstaller(const std::string& path, std::FILE* out, std::string* error) {
    Listing listing;
    const bool complete = ReadListing(path, &listing);
    PrintListing(listing, out);
    if (!complete) *error = listing.fault;
    return complete;
}

}  // namespace sfx::pack
