/*
 * Converts the head of a payload record between its stored bytes and its fields. Encoding writes
 * straight into the caller's buffer. Decoding pulls bytes through a callback in two calls, name
 * first and tail second, with the callback's context carrying the read position from one to the
 * other. DecodeRecordHead makes both calls over a block of memory, with ReadMemory as the
 * callback.
 */
#include "format/payload_record.h"

#include <cstring>

#include "format/le32.h"
#include "format/scramble.h"

namespace sfx {

size_t EncodeRecordHead(const char* name, int32_t nameLength, uint32_t dosDateTime,
                        int32_t dataSize, uint8_t* out) {
    WriteLE32(out, static_cast<uint32_t>(nameLength));
    std::memcpy(out + 4, name, static_cast<size_t>(nameLength));
    // Scrambled in out, so the caller's name stays as it was.
    Scramble(out + 4, nameLength);
    uint8_t* tail = out + 4 + nameLength;
    WriteLE32(tail, dosDateTime);
    WriteLE32(tail + 4, static_cast<uint32_t>(dataSize));
    return kRecordLengthFieldSize + static_cast<size_t>(nameLength) + kRecordTailFieldsSize;
}

RecordStatus DecodeRecordName(RecordReadFn read, void* context, RecordHead* head) {
    uint8_t field[kRecordLengthFieldSize];
    if (!read(context, field, sizeof(field))) return RecordStatus::ShortRead;
    head->NameLength = ReadLE32(field);
    // Checked before the read: the length is signed, so a stored 0xFFFFFFFF arrives as -1 and is
    // refused, and the limit of 260 leaves the last byte of Name for the terminator.
    if (head->NameLength < 1 || head->NameLength > kMaxRecordNameLength) {
        return RecordStatus::BadNameLength;
    }
    if (!read(context, reinterpret_cast<uint8_t*>(head->Name), static_cast<size_t>(head->NameLength))) {
        return RecordStatus::ShortRead;
    }
    Descramble(reinterpret_cast<uint8_t*>(head->Name), head->NameLength);
    head->Name[head->NameLength] = '\0';
    return RecordStatus::Ok;
}

RecordStatus DecodeRecordTail(RecordReadFn read, void* context, RecordHead* head) {
    uint8_t fields[kRecordTailFieldsSize];
    if (!read(context, fields, 4) || !read(context, fields + 4, 4)) return RecordStatus::ShortRead;
    head->DosDateTime = ReadLE32u(fields);
    head->DataSize = ReadLE32(fields + 4);
    if (head->DataSize < 1) return RecordStatus::BadDataSize;
    return RecordStatus::Ok;
}

namespace {

struct MemoryBytes {
    const uint8_t* data;
    size_t avail;
    size_t at;
};

bool ReadMemory(void* context, uint8_t* buffer, size_t size) {
    auto* bytes = static_cast<MemoryBytes*>(context);
    // at never passes avail, so the subtraction cannot wrap as at + size could.
    if (bytes->avail - bytes->at < size) return false;
    std::memcpy(buffer, bytes->data + bytes->at, size);
    bytes->at += size;
    return true;
}

}  // namespace

RecordStatus DecodeRecordHead(const uint8_t* data, size_t avail, RecordHead* out,
                              size_t* headSize) {
    MemoryBytes bytes = {data, avail, 0};
    RecordStatus status = DecodeRecordName(ReadMemory, &bytes, out);
    if (status == RecordStatus::Ok) status = DecodeRecordTail(ReadMemory, &bytes, out);
    // For a 5-byte name this is 4 + 5 + 8 = 17.
    if (status == RecordStatus::Ok) *headSize = bytes.at;
    return status;
}

}  // namespace sfx
