#include "pack/cli/inspect_commands.h"

#include <cinttypes>
#include <cstdio>

#include "pack/cli/exit_codes.h"
#include "pack/cli/report.h"
#include "pack/read/extract.h"
#include "pack/read/installer_reader.h"
#include "pack/read/listing.h"
#include "pack/read/verify.h"

namespace sfx::pack {

int List(const std::string& installer) {
    std::string error;
    if (!ListInstaller(installer, stdout, &error)) {
        std::fflush(stdout);
        return Fail(installer + ": " + error);
    }
    return kExitSuccess;
}

int Verify(const std::string& installer) {
    VerifyReport report;
    const bool sound = VerifyInstaller(installer, &report);
    for (const std::string& w : report.warnings) {
        std::fprintf(stderr, "sfxpack: warning: %s\n", w.c_str());
    }
    if (!sound) return Fail(installer + ": not sound: " + report.fault);
    std::printf("%s: sound: %s (%s stub), %" PRIu64 " bytes expanded, every CRC-32 matches",
                installer.c_str(), Count(static_cast<uint64_t>(report.records), "record").c_str(),
                report.architecture.c_str(), report.expandedBytes);
    if (report.pe.certificateSize == 0 && report.fileSize > report.payloadEnd) {
        std::printf(" (%" PRId64 " bytes behind the last record)",
                    report.fileSize - report.payloadEnd);
    }
    std::printf("; %s\n", DescribeSignature(report.pe, report.payloadEnd).c_str());
    return kExitSuccess;
}

int Extract(const std::string& installer, const std::string& dir) {
    ExtractSummary summary;
    std::string error;
    const bool ok = ExtractInstaller(installer, dir, &summary, &error);
    for (const std::string& w : summary.warnings) {
        std::fprintf(stderr, "sfxpack: warning: %s\n", w.c_str());
    }
    if (!ok) return Fail(installer + ": " + error);
    std::printf("sfxpack: extracted %s (%" PRIu64 " bytes) into %s\n",
                Count(static_cast<uint64_t>(summary.files), "file").c_str(), summary.bytes,
                dir.c_str());
    return kExitSuccess;
}

}  // namespace sfx::pack
