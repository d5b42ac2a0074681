#include "payload/extraction_run.h"

#include "payload/config_load.h"

namespace sfx {

char FailedRecordName[MAX_PATH];

OutcomeCode RunExtraction(HINSTANCE instance) {
    ConfigBlock block;
    const OutcomeCode loaded = LoadConfigBlock(instance, &block);
    if (loaded != kOutcomeSuccess) return loaded;
    // The record walk follows with the extraction run.
    return kOutcomeSuccess;
}

}  // namespace sfx
