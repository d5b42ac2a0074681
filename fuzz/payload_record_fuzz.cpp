// The record-head decoder that the stub's run, its clean-up and the packer
// call, in its two phases (name, then tail), over arbitrary bytes, record
// after record as the run walks them; the name also goes through the path
// split the packer and the stub share. A decoded head must lie within the
// bytes, keep its limits, and encode back to exactly the bytes it came from.
#include <cstdint>
#include <cstring>

#include "format/le32.h"
#include "format/payload_record.h"
#include "format/record_paths.h"
#include "fuzz/fuzz_check.h"

namespace {

struct Cursor {
    const uint8_t* data;
    size_t size;
    size_t at;
};

bool Read(void* context, uint8_t* buffer, size_t size) {
    auto* c = static_cast<Cursor*>(context);
    if (c->size - c->at < size) return false;
    std::memcpy(buffer, c->data + c->at, size);
    c->at += size;
    return true;
}

void SplitByte(const char* path, char* dir, char* name, char separator) {
    const char* last = std::strrchr(path, separator);
    const size_t dirLength = last == nullptr ? 0 : static_cast<size_t>(last - path) + 1;
    std::memcpy(dir, path, dirLength);
    dir[dirLength] = '\0';
    std::strcpy(name, path + dirLength);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t prefixLength = data[0] % 16;  // the path prefix's length
    Cursor cursor = {data + 1, size - 1, 0};
    for (;;) {
        const size_t start = cursor.at;
        const size_t avail = cursor.size - start;
        sfx::RecordHead head;
        sfx::RecordStatus status = sfx::DecodeRecordName(Read, &cursor, &head);
        if (avail < sfx::kRecordLengthFieldSize) {
            FUZZ_CHECK(status == sfx::RecordStatus::ShortRead);
            return 0;
        }
        const int32_t nameLength = sfx::ReadLE32(cursor.data + start);
        const bool nameLengthOk = nameLength >= 1 && nameLength <= sfx::kMaxRecordNameLength;
        FUZZ_CHECK((status == sfx::RecordStatus::BadNameLength) == !nameLengthOk);
        if (!nameLengthOk) return 0;
        const size_t nameEnd = sfx::kRecordLengthFieldSize + static_cast<size_t>(nameLength);
        FUZZ_CHECK((status == sfx::RecordStatus::ShortRead) == (avail < nameEnd));
        if (status != sfx::RecordStatus::Ok) return 0;
        FUZZ_CHECK(cursor.at == start + nameEnd);
        FUZZ_CHECK(head.Name[head.NameLength] == '\0');

        // The name phase's result feeds the path split.
        char relativeDir[sfx::kPathSize];
        char fileName[sfx::kPathSize];
        if (sfx::SplitRecordName(head.Name, prefixLength, SplitByte, relativeDir, fileName) ==
            sfx::RecordNameStatus::Ok) {
            FUZZ_CHECK(std::strlen(relativeDir) + std::strlen(fileName) < sfx::kPathSize);
            FUZZ_CHECK(std::strchr(fileName, '\\') == nullptr);
        }

        status = sfx::DecodeRecordTail(Read, &cursor, &head);
        const size_t wanted = nameEnd + sfx::kRecordTailFieldsSize;
        FUZZ_CHECK((status == sfx::RecordStatus::ShortRead) == (avail < wanted));
        if (status == sfx::RecordStatus::ShortRead) return 0;
        const int32_t dataSizeField = sfx::ReadLE32(cursor.data + start + wanted - 4);
        FUZZ_CHECK((status == sfx::RecordStatus::BadDataSize) == (dataSizeField < 1));
        if (status != sfx::RecordStatus::Ok) return 0;
        FUZZ_CHECK(head.NameLength >= 1 && head.NameLength <= sfx::kMaxRecordNameLength);
        FUZZ_CHECK(head.DataSize >= 1);
        const size_t headSize = cursor.at - start;
        FUZZ_CHECK(headSize == wanted);

        // The same bytes through the one-call form give the same head.
        sfx::RecordHead whole;
        size_t wholeSize = 0;
        FUZZ_CHECK(sfx::DecodeRecordHead(cursor.data + start, avail, &whole, &wholeSize) ==
                   sfx::RecordStatus::Ok);
        FUZZ_CHECK(wholeSize == headSize && whole.DataSize == head.DataSize &&
                   whole.DosDateTime == head.DosDateTime &&
                   std::memcmp(whole.Name, head.Name, static_cast<size_t>(head.NameLength) + 1) == 0);

        uint8_t encoded[sfx::kRecordLengthFieldSize + sfx::kMaxRecordNameLength +
                        sfx::kRecordTailFieldsSize];
        const size_t n = sfx::EncodeRecordHead(head.Name, head.NameLength, head.DosDateTime,
                                               head.DataSize, encoded);
        FUZZ_CHECK(n == headSize);
        FUZZ_CHECK(std::memcmp(encoded, cursor.data + start, n) == 0);

        // The next record follows the data.
        const size_t dataSize = static_cast<size_t>(head.DataSize);
        if (dataSize > cursor.size - cursor.at) return 0;
        cursor.at += dataSize;
    }
}
