// Runs the reader core over an archive in memory and records what it did:
// the files it wrote, its progress reports, and the order of its reads,
// writes, pumps and reports.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "zip/zip_reader.h"
#include "support/zip_builder.h"

namespace sfx::test {

struct MemoryExtraction {
    Bytes archive;

    // Faults to inject.
    bool failRead = false;
    bool failOpen = false;
    int failWriteAt = -1;  // index of the Write call that fails
    bool failClose = false;

    // What happened.
    std::map<std::string, std::string> files;  // contents as written
    std::vector<std::string> opened;          // names in the order opened
    std::vector<ZipMemberInfo> closed;
    std::vector<std::string> closedData;      // each member's bytes when it was closed
    std::vector<int32_t> progress;
    // One letter per call: R read, W write, P pump, % progress, O open, C close.
    std::string events;
    size_t largestRead = 0;
    uint64_t bytesRead = 0;
    size_t largestWrite = 0;
    int writes = 0;
    bool memberOpen = false;
    bool nestedOpen = false;  // OpenMember while a member was open
    std::string current;
    ZipFault fault = {0, 0, -2};  // Member -2: never recorded
    // What the directory walk visited: names and data offsets.
    std::vector<std::string> walked;
    std::vector<uint64_t> walkedData;

    // The directory walk over the same archive and callbacks.
    int32_t Walk() { return Run(true); }

    int32_t Run(bool walk = false) {
        ZipReaderCallbacks cb = {};
        cb.Context = this;
        cb.ArchiveSize = archive.size();
        cb.Read = [](void* c, uint64_t offset, uint8_t* buf, size_t size, size_t* got) {
            auto* self = static_cast<MemoryExtraction*>(c);
            self->events += 'R';
            if (size > self->largestRead) self->largestRead = size;
            self->bytesRead += size;
            *got = 0;
            if (self->failRead) return false;
            if (offset > self->archive.size()) return true;
            size_t n = self->archive.size() - static_cast<size_t>(offset);
            if (n > size) n = size;
            std::memcpy(buf, self->archive.data() + offset, n);
            *got = n;
            return true;
        };
        cb.OpenMember = [](void* c, const ZipMemberInfo& m) {
            auto* self = static_cast<MemoryExtraction*>(c);
            self->events += 'O';
            if (self->memberOpen) self->nestedOpen = true;
            if (self->failOpen) return false;
            self->memberOpen = true;
            self->current = m.Name;
            self->opened.push_back(m.Name);
            self->files[m.Name].clear();
            return true;
        };
        cb.Write = [](void* c, const uint8_t* data, size_t size) {
            auto* self = static_cast<MemoryExtraction*>(c);
            self->events += 'W';
            if (size > self->largestWrite) self->largestWrite = size;
            if (self->writes++ == self->failWriteAt) return false;
            self->files[self->current].append(reinterpret_cast<const char*>(data), size);
            return true;
        };
        cb.CloseMember = [](void* c, const ZipMemberInfo& m) {
            auto* self = static_cast<MemoryExtraction*>(c);
            self->events += 'C';
            self->memberOpen = false;
            self->closed.push_back(m);
            self->closedData.push_back(self->files[self->current]);
            return !self->failClose;
        };
        cb.Progress = [](void* c, int32_t percent) {
            auto* self = static_cast<MemoryExtraction*>(c);
            self->events += '%';
            self->progress.push_back(percent);
        };
        cb.Pump = [](void* c) { static_cast<MemoryExtraction*>(c)->events += 'P'; };
        if (!walk) return ExtractZipArchive(cb, &fault);
        const ZipMemberVisitor visit = [](void* c, const ZipMemberInfo& m, uint64_t dataOffset) {
            auto* self = static_cast<MemoryExtraction*>(c);
            self->events += 'V';
            self->walked.push_back(m.Name);
            self->walkedData.push_back(dataOffset);
        };
        return WalkZipDirectory(cb, visit, this, &fault);
    }
};

}  // namespace sfx::test
