/*
 * Checks an installer from the outside in and stops at the first fault: the file and its block,
 * then the program's headers and resources, then the payload, which is either solid or a run of
 * records. A fault ends the work through report->fault and a false return, while a warning is
 * noted and the checks go on. The reader belongs to VerifyInstaller, so that it can still be asked
 * for the fault's place after Verify has returned.
 */
#include "pack/read/verify.h"

#include "pack/installer/identity.h"
#include "pack/installer/payload_names.h"
#include "pack/read/installer_reader.h"
#include "pack/read/solid_commands.h"
#include "pack/text/codepage.h"

namespace sfx::pack {

namespace {

// Both lists grow together here, so that warnings[i] and warningPlaces[i] belong to each other; a
// push to one alone would shift the rest.
void Warn(VerifyReport* report, const FaultPlace& place, const std::string& text) {
    report->warnings.push_back(text);
    report->warningPlaces.push_back(place);
}

FaultPlace At(int64_t offset) {
    FaultPlace place;
    place.offset = offset;
    return place;
}

bool Verify(const std::string& path, InstallerReader& reader, VerifyReport* report) {
    if (!reader.Open(path, &report->fault) || !reader.CheckBlock(&report->fault)) return false;
    const ConfigBlock& block = reader.block();
    report->fileSize = reader.fileSize();
    if (!reader.ReadHeaderFacts(&report->pe, &report->fault)) return false;
    report->architecture = MachineName(report->pe.machine);
    {
        // The stub part's resources: a tree Windows can walk, icon groups
        // whose images are there, a version resource that is one.
        IdentityInfo identity;
        // Only whether the identity can be read counts; what was read is dropped.
        if (!ReadIdentity(reader.StubPart(), &identity, &report->fault)) {
            report->fault = "the stub part: " + report->fault;
            return false;  // no place: somewhere in the stub's resources
        }
    }
    // The steps below are for separate records: on the solid path nothing here sets sound, records
    // or payloadEnd.
    if (reader.IsSolid()) return VerifySolidPayload(&reader, report);
    std::vector<std::string> relativeNames;
    RecordTotals totals;
    const bool walked = reader.WalkRecords(
        [&](const RecordInfo& record) {
            if (!reader.ExpandMember(record, {}, &report->fault)) return false;
            // Compared with case folded, as Windows compares file names, so A.DLL and a.dll raise
            // no warning.
            if (FoldCase1252(record.member.name) != FoldCase1252(record.fileName)) {
                Warn(report, PlaceInRecord(record, record.dataOffset),
                     DescribeRecord(record) + ": its member is named " +
                                           PrintableName(Cp1252ToUtf8(record.member.name)) +
                                           ", so the stub cannot give the file the record's time");
            }
            const uint32_t time = record.head.DosDateTime;
            if (!IsValidDosDateTime(RecordDosDate(time), RecordDosTime(time))) {
                // The place is the field itself, past the length field and the name: a 9-byte name
                // puts it 9 bytes beyond the length field.
                Warn(report,
                     PlaceInRecord(record, record.offset + static_cast<int64_t>(
                                                               kRecordLengthFieldSize +
                                                               record.head.NameLength)),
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
    // The totals are complete only once the walk has reached its end.
    if (!walked || !reader.CheckTotalChunks(totals, &report->fault)) return false;
    const int64_t offset = totals.end;
    report->payloadEnd = offset;
    if (block.ExpectedFileSize < offset) {
        Warn(report, At(static_cast<int64_t>(reader.resource().fileOffset + kOffExpectedFileSize)),
            "ExpectedFileSize is " + std::to_string(block.ExpectedFileSize) +
            ", less than the end of the last record (" + std::to_string(offset) +
            "): a truncated copy would fail only part way through the extraction");
    }
    InstallerSettings settings;
    settings.setupCommand = block.SetupCommand;
    // Needs the names of all records, hence after the walk; these warnings carry an empty place.
    for (const std::string& w : CheckPayloadNames(settings, relativeNames)) {
        Warn(report, FaultPlace(), w);
    }
    if (report->pe.certificateSize != 0 && report->pe.certificateOffset < offset) {
        Warn(report, At(report->pe.certificateOffset), DescribeSignature(report->pe, offset));
    }
    // Warnings do not stand in the way: an installer that has some is still sound.
    report->sound = true;
    return true;
}

}  // namespace

// The report is cleared first, so one used before carries nothing over; after a fault it keeps
// what was filled in until then.
bool VerifyInstaller(const std::string& path, VerifyReport* report) {
    *report = VerifyReport();
    InstallerReader reader;
    if (Verify(path, reader, report)) return true;
    report->faultPlace = reader.faultPlace();
    return false;
}

}  // namespace sfx::pack
