/*
 * Runs the three commands that read an installer and turns their results into text or JSON. Each
 * hands the path to a reader that fills a report struct, prints from that struct, and maps the
 * outcome to an exit code. The JSON builders leave out groups the reader did not reach and write
 * null for single values that are not known, so a consumer can tell a missing part from an empty
 * one.
 */
#include "pack/cli/inspect_commands.h"

#include <nlohmann/json.hpp>

#include <cinttypes>
#include <cstdio>

#include "pack/cli/exit_codes.h"
#include "pack/cli/report.h"
#include "pack/installer/installer_texts.h"
#include "pack/read/extract.h"
#include "pack/read/installer_reader.h"
#include "pack/read/listing.h"
#include "pack/read/verify.h"
#include "pack/text/dos_time.h"

namespace sfx::pack {

namespace {

using Json = nlohmann::ordered_json;

// value is evaluated before the call even when it is not known, so it has to be readable in that
// case too. Both branches are made Json because the conditional needs one type.
template <typename T>
Json OrNull(bool known, const T& value) {
    return known ? Json(value) : Json(nullptr);
}

// A fault or warning with where it lies: the record (index and name when
// known) and the byte offset in the file, each null when not known.
Json FaultJson(const std::string& severity, const std::string& message, const FaultPlace& place) {
    Json fault;
    // Without a severity the key is left out, as ListingJson asks for its single fault.
    if (!severity.empty()) fault["severity"] = severity;
    fault["message"] = message;
    // Records count from 1, so 0 stands for not known; an offset of 0 is a real place, the first
    // byte, so there only a negative value does.
    fault["record"] = OrNull(place.record > 0, place.record);
    fault["name"] = OrNull(!place.name.empty(), place.name);
    fault["offset"] = OrNull(place.offset >= 0, place.offset);
    return fault;
}

// Texts from the installer need not be UTF-8: such bytes are replaced.
void PrintJson(const Json& doc) {
    // dump throws on invalid UTF-8 by default; with the replace handler one odd name cannot end
    // the output.
    std::printf("%s\n", doc.dump(2, ' ', false, Json::error_handler_t::replace).c_str());
}

std::string Hex32(uint32_t v) {
    // Eight digits and the closing null: 0x1f becomes 0000001f.
    char text[9];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(v));
    return text;
}

Json IdentityJson(const IdentityInfo& identity) {
    // The object and the arrays are made explicitly, so that an installer without strings, icons
    // or languages gives {} and [] where a default Json would stay null.
    Json strings = Json::object();
    for (const auto& s : identity.strings) strings[s.first] = s.second;
    Json icon = Json::array();
    for (const GroupIconEntry& e : identity.icon) {
        icon.push_back({{"width", e.width}, {"height", e.height}, {"bit_count", e.bitCount}});
    }
    Json languages = Json::array();
    for (uint16_t id : identity.languages) languages.push_back(LanguageTag(id));
    return {
        {"file_version", OrNull(identity.hasVersion, identity.fileVersion)},
        {"product_version", OrNull(identity.hasVersion, identity.productVersion)},
        {"version_strings", strings},
        {"icon", icon},
        {"execution_level", OrNull(!identity.executionLevel.empty(), identity.executionLevel)},
        {"ui_access", OrNull(!identity.uiAccess.empty(), identity.uiAccess)},
        {"languages", languages},
        {"languages_ordered", identity.languagesOrdered},
    };
}

Json RecordJson(const ListedRecord& r) {
    return {
        {"index", r.index},
        {"offset", OrNull(r.offset >= 0, r.offset)},
        {"name", r.name},
        {"size", r.size},
        {"packed_size", r.packedSize},
        {"method", r.method},
        {"time", FormatDosDateTime(r.dosDate, r.dosTime)},
        {"dos_date", r.dosDate},
        {"dos_time", r.dosTime},
        {"crc32", Hex32(r.crc32)},
        {"attributes", OrNull(r.attributes >= 0, r.attributes)},
    };
}

// list --json: the listing's parts that were read; a part not reached is
// left out, and fault says why.
Json ListingJson(const Listing& l) {
    Json doc = {
        {"installer", l.installer},
        {"complete", l.complete},
        {"fault", l.complete ? Json(nullptr) : FaultJson("", l.fault, l.faultPlace)},
    };
    if (l.opened) doc["file_size"] = l.fileSize;
    if (!l.architecture.empty()) doc["architecture"] = l.architecture;
    // password_set tells only whether there is a password; the password itself is not printed.
    if (l.hasSettings) {
        doc["settings"] = {
            {"setup_command", l.setupCommand},
            {"product_title", l.productTitle},
            {"password_set", l.passwordSet},
            {"path_prefix", l.pathPrefix},
            {"record_count", l.recordCount},
            {"payload_offset", l.payloadOffset},
            {"total_chunks", l.totalChunks},
            {"expected_file_size", l.expectedFileSize},
        };
    }
    // Records are listed together with the identity: a missing records key means that reading
    // stopped before this part, an empty array that it got here but has no record to show.
    if (l.hasIdentity) {
        doc["identity"] = IdentityJson(l.identity);
        doc["compression"] = l.solid ? "lzma" : "deflate";
        if (l.solid) {
            doc["streams"] = Json::array();
            // Stream 0 is the x86-filtered one and stream 1 the plain one. The index is the only
            // mark, so this order has to match the one in which the reader fills the arrays.
            for (int s = 0; s < 2; ++s) {
                doc["streams"].push_back({{"filter", s == 0 ? "x86" : "none"},
                                          {"unpacked_size", l.streamUnpacked[s]},
                                          {"packed_size", l.streamPacked[s]}});
            }
        }
        Json records = Json::array();
        for (const ListedRecord& r : l.records) records.push_back(RecordJson(r));
        doc["records"] = records;
    }
    // Sums, payload end and signature rest on the whole file having been read, so they appear only
    // for a complete listing. Without a certificate its offset and size are null, not 0.
    if (l.complete) {
        doc["total_size"] = l.totalSize;
        doc["total_packed_size"] = l.totalPackedSize;
        doc["payload_end"] = l.payloadEnd;
        doc["signed"] = l.pe.certificateSize != 0;
        doc["certificate_offset"] = OrNull(l.pe.certificateSize != 0, l.pe.certificateOffset);
        doc["certificate_size"] = OrNull(l.pe.certificateSize != 0, l.pe.certificateSize);
        doc["signature"] = DescribeSignature(l.pe, l.payloadEnd);
    }
    return doc;
}

}  // namespace

int List(const std::string& installer, bool json) {
    Listing listing;
    const bool complete = ReadListing(installer, &listing);
    if (json) {
        PrintJson(ListingJson(listing));
    } else {
        PrintListing(listing, stdout);
    }
    if (!complete) {
        // What was read is already printed; flushing it first keeps it ahead of the failure
        // message on stderr when both go to one place.
        std::fflush(stdout);
        return Fail(installer + ": " + listing.fault);
    }
    return kExitSuccess;
}

namespace {

// verify --json: one document on stdout with what the text shows, and the
// warnings; the exit code as without --json.
int VerifyJson(const std::string& installer) {
    VerifyReport report;
    const bool sound = VerifyInstaller(installer, &report);
    Json faults = Json::array();
    for (size_t i = 0; i < report.warnings.size(); ++i) {
        // warnings and warningPlaces are parallel: entry i of one belongs to entry i of the other,
        // so whoever adds a warning has to add to both.
        faults.push_back(FaultJson("warning", report.warnings[i], report.warningPlaces[i]));
    }
    if (!sound) faults.push_back(FaultJson("error", report.fault, report.faultPlace));
    Json doc = {
        {"installer", installer},
        {"sound", sound},
        {"fault", sound ? Json(nullptr) : Json(report.fault)},
        {"warnings", report.warnings},
        {"faults", faults},
    };
    // Left out after a fault, where the values may not have been reached; the fault is then in
    // fault and as the last entry of faults.
    if (sound) {
        doc["architecture"] = report.architecture;
        doc["records"] = report.records;
        doc["expanded_bytes"] = report.expandedBytes;
        doc["file_size"] = report.fileSize;
        doc["payload_end"] = report.payloadEnd;
        doc["signed"] = report.pe.certificateSize != 0;
        doc["signature"] = DescribeSignature(report.pe, report.payloadEnd);
    }
    PrintJson(doc);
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
    // A file of 1000 bytes whose payload ends at 900 reports 100 bytes behind the last record.
    // With a certificate this note is left out, since the signature's own bytes lie there too.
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
    // Printed on failure too, ahead of the reason, since the summary may hold warnings from before
    // the failure.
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
