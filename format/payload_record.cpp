#include "format/payload_record.h"

#include <cstring>

#include "format/le32.h"
#include "format/scramble.h"

namespace sfx {

size_t EncodeRecordHead(const char* name, int32_t nameLength, uint32_t dosDateTime,
                        int32_t dataSize, uint8_t* out) {
    WriteLE32(out, static_cast<uint32_t>(nameLength));
    std::memcpy(out + 4, name, static_cast<size_t>(nameLength));
    Scramble(out + 4, nameLength);
    uint8_t* tail = out + 4 + nameLength;
    WriteLE32(tail, dosDateTime);
    WriteLE32(tail + 4, static_cast<uint32_t>(dataSize));
    return kRecordLengthFieldSize + static_cast<size_t>(nameLength) + kRecordTailFieldsSize;
}

RecordStatus DecodeRecordHead(const uint8_t* data, size_t avail, RecordHead* out,
                              size_t* headSize) {
    if (avail < kRecordLengthFieldSize) return RecordStatus::ShortRead;
    out->NameLength = ReadLE32(data);
    if (out->NameLength < 1 || out->NameLength > kMaxRecordNameLength) {
        return RecordStatus::BadNameLength;
    }
    const size_t nameLength = static_cast<size_t>(out->NameLength);
    if (avail - kRecordLengthFieldSize < nameLength) return RecordStatus::ShortRead;
    std::memcpy(out->Name, data + kRecordLengthFieldSize, nameLength);
    Descramble(reinterpret_cast<uint8_t*>(out->Name), out->NameLength);
    out->Name[nameLength] = '\0';
    const size_t tailAt = kRecordLengthFieldSize + nameLength;
    if (avail - tailAt < kRecordTailFieldsSize) return RecordStatus::ShortRead;
    out->DosDateTime = ReadLE32u(data + tailAt);
    out->DataSize = ReadLE32(data + tailAt + 4);
    if (out->DataSize < 1) return RecordStatus::BadDataSize;
    *headSize = tailAt + kRecordTailFieldsSize;
    return RecordStatus::Ok;
}

}  // namespace sfx
