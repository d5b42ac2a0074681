#include "pack/read/verify.h"

#include "pack/installer/identity.h"
#include "pack/installer/payload_names.h"
#include "pack/read/installer_reader.h"
#include "pack/read/solid_commands.h"
#include "pack/text/codepage.h"

namespace sfx::pack {

bool VerifyInstaller(const std::string& path, VerifyReport* report) {
    *report = VerifyReport();
    InstallerReader reader;
    if (!reader.Open(path, &report->fault) || !reader.CheckBlock(&report->fault)) return false;
    const ConfigBlock& block = reader.block();
    report->fileSize = reader.fileSize();
    if (!reader.ReadHeaderFacts(&report->pe, &report->fault)) return false;
    report->architecture = MachineName(report->pe.machine);
    {
        // The stub part's resources: a tree Windows can walk, icon groups
        // whose images are there, a version resource that is one.
        IdentityInfo identity;
        if (!ReadIdentity(reader.StubPart(), &identity, &report->fault)) {
            report->fault = "the stub part: " + report->fault;
            return false;
        }
    }
    if (reader.IsSolid()) return VerifySolidPayload(&reader, report);
    std::vector<std::string> relativeNames;
    RecordTotals totals;
    const bool walked = reader.WalkRecords(
        [&](const RecordInfo& record) {
            if (!reader.ExpandMember(record, {}, &report->fault)) return false;
            if (FoldCase1252(record.member.name) != FoldCase1252(record.fileName)) {
                report->warnings.push_back(DescribeRecord(record) + ": its member is named " +
                                           PrintableName(Cp1252ToUtf8(record.member.name)) +
                                           ", so the stub cannot give the file the record's time");
            }
            const uint32_t time = record.head.DosDateTime;
            if (!IsValidDosDateTime(RecordDosDate(time), RecordDosTime(time))) {
                report->warnings.push_back(
                    DescribeRecord(record) + ": its DosDateTime " +
                    FormatDosDateTime(RecordDosDate(time), RecordDosTime(time)) +
                    " is no valid date and time");
            }
            relativeNames.push_back(record.relativeDir + record.fileName);
            report->expandedBytes += record.member.size;
            report->records = record.index;
            return true;
        },
        &totals, &report->fault);
    if (!walked || !reader.CheckTotalChunks(totals, &report->fault)) return false;
    const int64_t offset = totals.end;
    report->payloadEnd = offset;
    if (block.ExpectedFileSize < offset) {
        report->warnings.push_back(
            "ExpectedFileSize is " + std::to_string(block.ExpectedFileSize) +
            ", less than the end of the last record (" + std::to_string(offset) +
            "): a truncated copy would fail only part way through the extraction");
    }
    InstallerSettings settings;
    settings.setupCommand = block.SetupCommand;
    for (const std::string& w : CheckPayloadNames(settings, relativeNames)) {
        report->warnings.push_back(w);
    }
    if (report->pe.certificateSize != 0 && report->pe.certificateOffset < offset) {
        report->warnings.push_back(DescribeSignature(report->pe, offset));
    }
    report->sound = true;
    return true;
}

}  // namespace sfx::pack
