/*
 * Opens the module's own file at its payload and reads record heads from it. The name and tail
 * readers advance one shared stream, so each record needs ReadRecordName, then ReadRecordTail,
 * then its data read or skipped.
 */
#include "payload/payload_stream.h"

#include <utility>

#include "win32/own_image.h"
#include "win32/path_helpers.h"

namespace sfx {

OutcomeCode OpenOwnPayload(HINSTANCE instance, const ConfigBlock& block, bool checkExpectedSize,
                           ReadStream* self) {
    FileHandle opened = OpenOwnImage(instance, FILE_FLAG_SEQUENTIAL_SCAN);
    if (!opened.valid()) return kOutcomeCannotOpenSelf;
    LARGE_INTEGER size;
    // Only a file that is too short is refused; extra bytes at the end pass.
    if (!GetFileSizeEx(opened.get(), &size) || size.QuadPart < block.PayloadOffset ||
        (checkExpectedSize && size.QuadPart < block.ExpectedFileSize)) {
        return kOutcomeBadFileLength;
    }
    LARGE_INTEGER offset;
    offset.QuadPart = block.PayloadOffset < 0 ? 0 : block.PayloadOffset;
    // A negative offset passes the size comparison above, as no size is below -1, so it is refused
    // here before the seek.
    if (block.PayloadOffset < 0 ||
        !SetFilePointerEx(opened.get(), offset, nullptr, FILE_BEGIN)) {
        return kOutcomeBadFileLength;
    }
    // Attached last, so self is left untouched by every failure above.
    self->Attach(std::move(opened));
    return kOutcomeSuccess;
}

namespace {

// Adapts ReadStream to the decoder's callback; context must be the ReadStream itself.
bool ReadFromStream(void* context, uint8_t* buffer, size_t size) {
    return static_cast<ReadStream*>(context)->Read(buffer, static_cast<DWORD>(size));
}

OutcomeCode RecordOutcome(RecordStatus status) {
    if (status == RecordStatus::Ok) return kOutcomeSuccess;
    return status == RecordStatus::ShortRead ? kOutcomeShortRecordRead : kOutcomeBadRecordField;
}

}  // namespace

OutcomeCode ReadRecordName(ReadStream& self, const NameCoding& names, const char* WorkDir,
                           RecordHead* head, RecordPaths* paths) {
    const OutcomeCode read = RecordOutcome(DecodeRecordName(ReadFromStream, &self, head));
    if (read != kOutcomeSuccess) return read;
    // A name that would leave WorkDir or not fit is a malformed record, for
    // the run and the clean-up alike.
    if (!DeriveStubPaths(head->Name, names, WorkDir, paths)) {
        return kOutcomeBadRecordField;
    }
    return kOutcomeSuccess;
}

// Completes the head that ReadRecordName began; callers use DataSize only after this succeeds.
OutcomeCode ReadRecordTail(ReadStream& self, RecordHead* head) {
    return RecordOutcome(DecodeRecordTail(ReadFromStream, &self, head));
}

}  // namespace sfx
