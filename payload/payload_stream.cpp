#include "payload/payload_stream.h"

#include <utility>

#include "format/le32.h"
#include "format/scramble.h"
#include "win32/path_helpers.h"

namespace sfx {

OutcomeCode OpenOwnPayload(HINSTANCE instance, const ConfigBlock& block, bool checkExpectedSize,
                           ReadStream* self) {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(instance, path, sizeof(path));
    if (length == 0 || length >= sizeof(path)) return kOutcomeCannotOpenSelf;
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) return kOutcomeCannotOpenSelf;
    FileHandle opened(file);
    LARGE_INTEGER size;
    if (!GetFileSizeEx(opened.get(), &size) || size.QuadPart < block.PayloadOffset ||
        (checkExpectedSize && size.QuadPart < block.ExpectedFileSize)) {
        return kOutcomeBadFileLength;
    }
    LARGE_INTEGER offset;
    offset.QuadPart = block.PayloadOffset < 0 ? 0 : block.PayloadOffset;
    if (block.PayloadOffset < 0 ||
        !SetFilePointerEx(opened.get(), offset, nullptr, FILE_BEGIN)) {
        return kOutcomeBadFileLength;
    }
    self->Attach(std::move(opened));
    return kOutcomeSuccess;
}

OutcomeCode ReadRecordName(ReadStream& self, size_t prefixLength, const char* WorkDir,
                           RecordHead* head, RecordPaths* paths) {
    uint8_t field[4];
    if (!self.Read(field, 4)) return kOutcomeShortRecordRead;
    head->NameLength = ReadLE32(field);
    if (head->NameLength < 1 || head->NameLength > kMaxRecordNameLength) {
        return kOutcomeBadRecordField;
    }
    if (!self.Read(head->Name, static_cast<DWORD>(head->NameLength))) {
        return kOutcomeShortRecordRead;
    }
    Descramble(reinterpret_cast<uint8_t*>(head->Name), head->NameLength);
    head->Name[head->NameLength] = '\0';
    // A name that would leave WorkDir or not fit is a malformed record, for
    // the run and the clean-up alike.
    if (!DeriveRecordPaths(head->Name, prefixLength, WorkDir, SplitPath, paths)) {
        return kOutcomeBadRecordField;
    }
    return kOutcomeSuccess;
}

OutcomeCode ReadRecordTail(ReadStream& self, RecordHead* head) {
    uint8_t fields[8];
    if (!self.Read(fields, 4) || !self.Read(fields + 4, 4)) return kOutcomeShortRecordRead;
    head->DosDateTime = ReadLE32u(fields);
    head->DataSize = ReadLE32(fields + 4);
    if (head->DataSize < 1) return kOutcomeBadRecordField;
    return kOutcomeSuccess;
}

}  // namespace sfx
