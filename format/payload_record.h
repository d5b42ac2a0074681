// The payload record: NameLength, scrambled Name, DosDateTime, DataSize, Data.
// Records follow one another directly from PayloadOffset on.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sfx {

constexpr int32_t kMaxRecordNameLength = 260;
constexpr int32_t kChunkSize = 8192;
// Bytes of the record in front of Name and between Name and Data.
constexpr size_t kRecordLengthFieldSize = 4;
constexpr size_t kRecordTailFieldsSize = 8;

// Number of 8192-byte chunks a record of dataSize bytes is copied in.
// dataSize must be at least 1.
inline int32_t ChunkCount(int32_t dataSize) {
    return dataSize / kChunkSize + (dataSize % kChunkSize != 0 ? 1 : 0);
}

// MS-DOS date and time as the record stores them: date in the low half,
// time in the high half (the reverse of a ZIP header).
inline uint32_t MakeRecordDosDateTime(uint16_t dosDate, uint16_t dosTime) {
    return static_cast<uint32_t>(dosDate) | (static_cast<uint32_t>(dosTime) << 16);
}
inline uint16_t RecordDosDate(uint32_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
inline uint16_t RecordDosTime(uint32_t v) { return static_cast<uint16_t>(v >> 16); }

// MS-DOS date and time fields from calendar values (year 1980 to 2107).
inline uint16_t MakeDosDate(int year, int month, int day) {
    return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
inline uint16_t MakeDosTime(int hour, int minute, int second) {
    return static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

// Writes the fields in front of Data: NameLength, the scrambled name,
// DosDateTime and DataSize. out must hold 12 + nameLength bytes.
// Returns the number of bytes written.
size_t EncodeRecordHead(const char* name, int32_t nameLength, uint32_t dosDateTime,
                        int32_t dataSize, uint8_t* out);

enum class RecordStatus {
    Ok,
    ShortRead,      // a field cannot be read in full
    BadNameLength,  // NameLength outside 1 to 260
    BadDataSize,    // DataSize less than 1
};

// A decoded record head. Name is descrambled and zero-terminated.
struct RecordHead {
    int32_t NameLength;
    char Name[kMaxRecordNameLength + 1];
    uint32_t DosDateTime;
    int32_t DataSize;
};

// The one decoder of record heads, in the two phases in which a reader meets
// them: the name (NameLength checked, Name read and descrambled), then,
// once the caller has done with the name, the tail (DosDateTime, DataSize
// checked). The bytes come through read, which fills exactly size bytes or
// returns false; the stub reads its own file through it, the packer an
// installer, the tests and the fuzzer memory.
using RecordReadFn = bool (*)(void* context, uint8_t* buffer, size_t size);

// NameLength (1 to 260) and Name: on Ok, head->Name is descrambled and
// zero-terminated. ShortRead when read fails (before or inside the name),
// BadNameLength for a length out of range (the name is then not read).
RecordStatus DecodeRecordName(RecordReadFn read, void* context, RecordHead* head);
// DosDateTime and DataSize (read as two fields of 4 bytes). ShortRead when
// read fails, BadDataSize for a DataSize below 1.
RecordStatus DecodeRecordTail(RecordReadFn read, void* context, RecordHead* head);

// Both phases over the bytes at data (avail of them). On Ok, *headSize is the
// number of bytes in front of Data.
RecordStatus DecodeRecordHead(const uint8_t* data, size_t avail, RecordHead* out,
                              size_t* headSize);

}  // namespace sfx
