/*
 * Finds one record by decoding the payload's record heads in turn, then locates the parts of its
 * ZIP archive. Cursor and ReadAt feed the head decoder, Archive and ReadArchive the directory
 * walk. Offsets inside the archive are turned into offsets in the whole installer by adding
 * l.data.
 */
#include "support/record_locator.h"

#include <gtest/gtest.h>

#include <cstring>

#include "format/config_block.h"
#include "format/le32.h"
#include "zip/zip_format.h"
#include "zip/zip_reader.h"

namespace sfx::test {

namespace {

struct Cursor {
    const std::vector<uint8_t>* bytes;
    size_t at;
};

bool ReadAt(void* context, uint8_t* buffer, size_t size) {
    auto* c = static_cast<Cursor*>(context);
    // The position is compared first so that the subtraction cannot wrap; a failed read leaves the
    // cursor in place.
    if (c->at > c->bytes->size() || c->bytes->size() - c->at < size) return false;
    std::memcpy(buffer, c->bytes->data() + c->at, size);
    c->at += size;
    return true;
}

struct Archive {
    const uint8_t* data;
    size_t size;
    bool visited = false;
    uint64_t memberData = 0;
};

// Reading past the end is a short read, not an error: at offset 90 of a 100-byte archive, a
// request for 20 bytes gets 10.
bool ReadArchive(void* context, uint64_t offset, uint8_t* buffer, size_t size, size_t* got) {
    auto* a = static_cast<Archive*>(context);
    *got = 0;
    if (offset > a->size) return true;
    const size_t n = std::min(size, a->size - static_cast<size_t>(offset));
    std::memcpy(buffer, a->data + offset, n);
    *got = n;
    return true;
}

void VisitFirst(void* context, const ZipMemberInfo&, uint64_t dataOffset) {
    auto* a = static_cast<Archive*>(context);
    // Later members are passed over, so memberData stays that of the first.
    if (!a->visited) a->memberData = dataOffset;
    a->visited = true;
}

}  // namespace

RecordLocation LocateRecord(const std::vector<uint8_t>& installer, size_t blockOffset, int index) {
    RecordLocation l;
    Cursor cursor = {&installer, ReadLE32u(installer.data() + blockOffset + kOffPayloadOffset)};
    // Each record's end is known only from its own head, so the earlier ones must be decoded too.
    // An index below 1 skips the loop and fails at the size check.
    for (int i = 1; i <= index; ++i) {
        l.head = cursor.at;
        EXPECT_EQ(DecodeRecordName(ReadAt, &cursor, &l.decoded), RecordStatus::Ok) << "record " << i;
        EXPECT_EQ(DecodeRecordTail(ReadAt, &cursor, &l.decoded), RecordStatus::Ok) << "record " << i;
        l.data = cursor.at;
        l.end = l.data + static_cast<size_t>(l.decoded.DataSize);
        cursor.at = l.end;
    }
    if (l.end > installer.size() || l.end - l.data < kZipEndRecordSize) {
        ADD_FAILURE() << "record " << index << " runs past the installer";
        return l;
    }
    const uint8_t* archive = installer.data() + l.data;
    const size_t size = l.end - l.data;

    // The end record: the last signature whose comment reaches the end.
    size_t end = size - kZipEndRecordSize;
    // The search runs backwards from the last place an end record fits. In a 150-byte archive
    // without a comment it matches at once: 128 + 22 + 0 = 150.
    for (;;) {
        if (ReadLE32u(archive + end) == kZipEndRecordSig &&
            end + kZipEndRecordSize + ReadLE16(archive + end + kZipEndCommentLenOfs) == size) {
            break;
        }
        if (end == 0) {
            ADD_FAILURE() << "record " << index << " has no end record";
            return l;
        }
        --end;
    }
    l.endRecord = l.data + end;
    l.central = l.data + ReadLE32u(archive + end + kZipEndDirOfsOfs);
    l.local = l.data + ReadLE32u(installer.data() + l.central + kZipCenLocalHeaderOfs);

    Archive a = {archive, size};
    ZipReaderCallbacks callbacks = {};
    callbacks.Context = &a;
    callbacks.ArchiveSize = size;
    callbacks.Read = ReadArchive;
    EXPECT_GE(WalkZipDirectory(callbacks, VisitFirst, &a), 1) << "record " << index;
    l.memberData = l.data + static_cast<size_t>(a.memberData);
    return l;
}

}  // namespace sfx::test
