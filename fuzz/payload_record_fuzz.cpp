// Decoding payload record heads from arbitrary bytes, one after another as
// the run walks them. A decoded head must lie within the bytes, keep its
// limits, and encode back to exactly the bytes it came from.
#include <cstdint>
#include <cstring>

#include "format/le32.h"
#include "format/payload_record.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t at = 0;
    for (;;) {
        const size_t avail = size - at;
        sfx::RecordHead head;
        size_t headSize = 0;
        const sfx::RecordStatus status = sfx::DecodeRecordHead(data + at, avail, &head, &headSize);
        if (avail < sfx::kRecordLengthFieldSize) {
            FUZZ_CHECK(status == sfx::RecordStatus::ShortRead);
            return 0;
        }
        const int32_t nameLength = sfx::ReadLE32(data + at);
        const bool nameLengthOk = nameLength >= 1 && nameLength <= sfx::kMaxRecordNameLength;
        FUZZ_CHECK((status == sfx::RecordStatus::BadNameLength) == !nameLengthOk);
        if (!nameLengthOk) return 0;
        const size_t wanted = sfx::kRecordLengthFieldSize + static_cast<size_t>(nameLength) +
                              sfx::kRecordTailFieldsSize;
        FUZZ_CHECK((status == sfx::RecordStatus::ShortRead) == (avail < wanted));
        if (status == sfx::RecordStatus::ShortRead) return 0;
        const int32_t dataSizeField = sfx::ReadLE32(data + at + wanted - 4);
        FUZZ_CHECK((status == sfx::RecordStatus::BadDataSize) == (dataSizeField < 1));
        if (status != sfx::RecordStatus::Ok) return 0;
        FUZZ_CHECK(head.NameLength >= 1 && head.NameLength <= sfx::kMaxRecordNameLength);
        FUZZ_CHECK(head.DataSize >= 1);
        FUZZ_CHECK(headSize == sfx::kRecordLengthFieldSize + static_cast<size_t>(head.NameLength) +
                                   sfx::kRecordTailFieldsSize);
        FUZZ_CHECK(headSize <= avail);
        FUZZ_CHECK(head.Name[head.NameLength] == '\0');

        uint8_t encoded[sfx::kRecordLengthFieldSize + sfx::kMaxRecordNameLength +
                        sfx::kRecordTailFieldsSize];
        const size_t n = sfx::EncodeRecordHead(head.Name, head.NameLength, head.DosDateTime,
                                               head.DataSize, encoded);
        FUZZ_CHECK(n == headSize);
        FUZZ_CHECK(std::memcmp(encoded, data + at, n) == 0);

        // The next record follows the data.
        const size_t dataSize = static_cast<size_t>(head.DataSize);
        if (dataSize > avail - headSize) return 0;
        at += headSize + dataSize;
    }
}
