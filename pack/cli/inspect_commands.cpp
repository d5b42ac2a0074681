#include "pack/cli/inspect_commands.h"

#include <nlohmann/json.hpp>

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

namespace {

// verify --json: one document on stdout with what the text shows, and the
// warnings; the exit code as without --json.
int VerifyJson(const std::string& installer) {
    VerifyReport report;
    const bool sound = VerifyInstaller(installer, &report);
    nlohmann::json doc = {
        {"installer", installer},
        {"sound", sound},
        {"fault", sound ? nlohmann::json(nullptr) : nlohmann::json(report.fault)},
        {"warnings", report.warnings},
    };
    if (sound) {
        doc["architecture"] = report.architecture;
        doc["records"] = report.records;
        doc["expanded_bytes"] = report.expandedBytes;
        doc["file_size"] = report.fileSize;
        doc["payload_end"] = report.payloadEnd;
        doc["signed"] = report.pe.certificateSize != 0;
        doc["signature"] = DescribeSignature(report.pe, report.payloadEnd);
    }
    // Texts from the installer need not be UTF-8: such bytes are replaced.
    std::printf("%s\n", doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    return sound ? kExitSuccess : kExitFailure;
}

}  // namespace

int Verify(const std::string& installer, bool json) {
    if (json) return VerifyJson(installer);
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
