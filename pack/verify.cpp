/*
 * Checks an installer from front to back: its block and headers, the resources of the stub part,
 * then each record in turn, and at last the totals and names gathered on the way. A fault ends the
 * check at once with false and its text in the report, while oddities are collected as warnings
 * and the check goes on. The records form a chain, each starting where the one before it ended, so
 * they can only be read in order.
 */
#include "pack/verify.h"

#include <algorithm>

#include "pack/codepage.h"
#include "pack/identity.h"
#include "pack/installer_reader.h"
#include "pack/packer.h"

namespace sfx::pack {

bool VerifyInstaller(const std::string& path, VerifyReport* report) {
    *report = VerifyReport();
    InstallerReader reader;
    // The block supplies the payload offset and record count used below, so it is checked before
    // it is read.
    if (!reader.Open(path, &report->fault) || !reader.CheckBlock(&report->fault)) return false;
    const ConfigBlock& block = reader.block();
    report->fileSize = reader.fileSize();
    if (!reader.ReadHeaderFacts(&report->pe, &report->fault)) return false;
    report->architecture = MachineName(report->pe.machine);
    {
        // The stub part's resources: a tree Windows can walk, icon groups
        // whose images are there, a version resource that is one.
        std::vector<uint8_t> stub;
        // The identity itself is not kept; reading it serves only to show that the resources can
        // be parsed.
        IdentityInfo identity;
        if (!ReadFileHead(path, std::min<int64_t>(block.PayloadOffset, kMaxStubImageSize), &stub,
                          &report->fault) ||
            !ReadIdentity(stub, &identity, &report->fault)) {
            report->fault = "the stub part: " + report->fault;
            return false;
        }
    }
    int64_t offset = block.PayloadOffset;
    int64_t chunks = 0;
    std::vector<std::string> relativeNames;
    for (int i = 1; i <= block.RecordCount; ++i) {
        RecordInfo record;
        if (!reader.ReadRecord(i, offset, &record, &report->fault) ||
            !reader.ExpandMember(record, {}, &report->fault)) {
            return false;
        }
        // Compared without regard to case, as Windows treats two spellings of a name as the same
        // file. A difference is only a warning.
        if (FoldCase1252(record.member.name) != FoldCase1252(record.fileName)) {
            report->warnings.push_back(DescribeRecord(record) + ": its member is named " +
                                       PrintableName(Cp1252ToUtf8(record.member.name)) +
                                       ", so the stub cannot give the file the record's time");
        }
        const uint32_t time = record.head.DosDateTime;
        if (!IsValidDosDateTime(RecordDosDate(time), RecordDosTime(time))) {
            report->warnings.push_back(DescribeRecord(record) + ": its DosDateTime " +
                                       FormatDosDateTime(RecordDosDate(time), RecordDosTime(time)) +
                                       " is no valid date and time");
        }
        relativeNames.push_back(record.relativeDir + record.fileName);
        // Added up record by record, for the comparison with the block's TotalChunks after the
        // loop.
        chunks += ChunkCount(record.head.DataSize);
        report->expandedBytes += record.member.size;
        offset = record.end;
        // Set once the record has passed, so after a fault the report still tells how many were
        // good.
        report->records = i;
    }
    if (chunks != block.TotalChunks) {
        report->fault = "TotalChunks is " + std::to_string(block.TotalChunks) +
                        "; the records take " + std::to_string(chunks) + " chunks of 8192 bytes";
        return false;
    }
    report->payloadEnd = offset;
    if (block.ExpectedFileSize < offset) {
        report->warnings.push_back(
            "ExpectedFileSize is " + std::to_string(block.ExpectedFileSize) +
            ", less than the end of the last record (" + std::to_string(offset) +
            "): a truncated copy would fail only part way through the extraction");
    }
    // Only the setup command is filled in from the block; the other settings keep their defaults.
    // The names are checked together, after the loop has gathered them all.
    InstallerSettings settings;
    settings.setupCommand = block.SetupCommand;
    for (const std::string& w : CheckPayloadNames(settings, relativeNames)) {
        report->warnings.push_back(w);
    }
    // A table that starts exactly at the end of the last record is in its place and gives no
    // warning.
    if (report->pe.certificateSize != 0 && report->pe.certificateOffset < offset) {
        report->warnings.push_back(DescribeSignature(report->pe, offset));
    }
    // Set last, so every earlier return leaves sound at false.
    report->sound = true;
    return true;
}

std::string DescribeSignature(const PeFacts& pe, int64_t payloadEnd) {
    if (pe.certificateSize == 0) return "not signed";
    std::string text = "signed: a certificate table of " + std::to_string(pe.certificateSize) +
                       " bytes at offset " + std::to_string(pe.certificateOffset);
    // With the payload ending at 5000, a table at 5000 or later lies behind it; one at 4096 does
    // not.
    if (payloadEnd <= static_cast<int64_t>(pe.certificateOffset)) {
        return text + ", behind the payload";
    }
    return text + ", which does not lie behind the payload: the signature was made before " +
           "packing and is broken (sign after packing)";
}

}  // namespace sfx::pack
