#include "pack/read/listing.h"

#include <algorithm>
#include <cinttypes>

#include "pack/installer/identity.h"
#include "pack/read/installer_reader.h"
#include "pack/read/solid_commands.h"
#include "pack/text/codepage.h"

namespace sfx::pack {

namespace {

std::string Text(const char* field) {
    return field[0] == '\0' ? std::string("(none)") : PrintableName(Cp1252ToUtf8(field));
}

// The identity the stub part carries: version, icon sizes, execution level.
bool ListIdentity(const InstallerReader& reader, std::FILE* out, std::string* error) {
    IdentityInfo identity;
    if (!ReadIdentity(reader.StubPart(), &identity, error)) {
        *error = "the stub part: " + *error;
        return false;
    }
    if (identity.hasVersion) {
        std::fprintf(out, "file version    %s\n", identity.fileVersion.c_str());
        std::fprintf(out, "product version %s\n", identity.productVersion.c_str());
        for (const auto& s : identity.strings) {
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
    return true;
}

}  // namespace

bool ListInstaller(const std::string& path, std::FILE* out, std::string* error) {
    InstallerReader reader;
    if (!reader.Open(path, error)) return false;
    const ConfigBlock& b = reader.block();
    std::fprintf(out, "installer       %s (%" PRId64 " bytes)\n", path.c_str(), reader.fileSize());
    PeFacts pe;
    if (!reader.ReadHeaderFacts(&pe, error)) return false;
    std::fprintf(out, "stub            %s\n", MachineName(pe.machine).c_str());
    if (!reader.HasKnownLayout()) return reader.CheckBlock(error);
    std::fprintf(out, "setup command   %s\n", Text(b.SetupCommand).c_str());
    std::fprintf(out, "product title   %s\n", Text(b.ProductTitle).c_str());
    std::fprintf(out, "password        %s\n", b.Password[0] != '\0' ? "set" : "not set");
    std::fprintf(out, "path prefix     %s\n", Text(b.PathPrefix).c_str());
    std::fprintf(out, "payload         %d records from offset %d, %d chunks, file size %d\n",
                 b.RecordCount, b.PayloadOffset, b.TotalChunks, b.ExpectedFileSize);
    if (!reader.CheckBlock(error)) return false;
    if (!ListIdentity(reader, out, error)) return false;
    if (reader.IsSolid()) return ListSolidFiles(&reader, pe, out, error);
    std::fprintf(out, "\n%10s %10s  %-7s  %-19s  %-8s  %s\n", "size", "packed", "method", "time",
                 "crc32", "name");
    uint64_t size = 0;
    uint64_t packed = 0;
    RecordTotals totals;
    const bool walked = reader.WalkRecords([&](const RecordInfo& r) {
        const MemberInfo& m = r.member;
        const std::string name(r.head.Name, static_cast<size_t>(r.head.NameLength));
        std::fprintf(out, "%10u %10u  %-7s  %-19s  %08x  %s\n", static_cast<unsigned>(m.size),
                     static_cast<unsigned>(m.packedSize), m.method == 8 ? "deflate" : "store",
                     FormatDosDateTime(RecordDosDate(r.head.DosDateTime),
                                       RecordDosTime(r.head.DosDateTime))
                         .c_str(),
                     static_cast<unsigned>(m.crc), PrintableName(Cp1252ToUtf8(name)).c_str());
        size += m.size;
        packed += m.packedSize;
        return true;
    }, &totals, error);
    if (!walked) return false;
    const int64_t offset = totals.end;
    std::fprintf(out, "%10" PRIu64 " %10" PRIu64 "  %d file%s\n", size, packed, b.RecordCount,
                 b.RecordCount == 1 ? "" : "s");
    std::fprintf(out, "signature       %s\n", DescribeSignature(pe, offset).c_str());
    return true;
}

}  // namespace sfx::pack
