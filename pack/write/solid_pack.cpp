#include "pack/write/solid_pack.h"

#include "format/payload_record.h"
#include "pack/installer/settings.h"
#include "pack/write/member.h"
#include "pack/write/solid_payload.h"

namespace sfx::pack {

bool CanWriteSolid() { return true; }

bool WriteSolidItems(const std::vector<Item>& items, const PackOptions& options, Sink* out,
                     int64_t stubSize, PackProgress* progress, SolidTotals* totals,
                     std::string* error) {
    std::vector<SolidSource> sources;
    sources.reserve(items.size());
    for (const Item& item : items) {
        SolidSource s;
        s.name = item.name;
        s.path = item.file->path;
        s.size = item.file->size;
        s.dosDateTime = MakeRecordDosDateTime(item.dosDate, item.dosTime);
        sources.push_back(std::move(s));
    }
    SolidPackSettings settings;
    // Two streams at most run at once; more threads change nothing, and
    // neither does their number change the bytes.
    settings.threads = options.threads == 0 ? 2 : options.threads;
    const OpenSourceFn open = [&items](size_t index, std::string* e) -> std::FILE* {
        UniqueFile in;
        if (!OpenSourceFile(*items[index].file, &in, e)) return nullptr;
        return in.release();
    };
    const PayloadWriteFn write = [out](const uint8_t* data, size_t size, std::string* e) {
        return out->Write(data, size, e);
    };
    // The solid writer reads every file twice (checked, then compressed);
    // the bar shows both passes as one.
    const auto report = [&](uint64_t done, uint64_t total) {
        progress->bytesDone = total == 0 ? 0 : done / 2;
        progress->filesDone = done >= total ? items.size() : 0;
        if (options.progress) options.progress(*progress);
    };
    const uint64_t maxPayload = static_cast<uint64_t>(kMaxInstallerSize - stubSize);
    SolidPayloadSummary summary;
    if (!WriteSolidPayload(sources, settings, open, write, maxPayload, report, &summary, error)) {
        return false;
    }
    totals->end = stubSize + static_cast<int64_t>(summary.payloadSize);
    totals->chunks = summary.chunks;
    return true;
}

}  // namespace sfx::pack
