// The installer's four settings and the configuration block made of them
// and of the payload's totals.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/config_block.h"

namespace sfx::pack {

// The four settings of an installer; checked against their field sizes.
struct InstallerSettings {
    std::string setupCommand;  // program relative to the working directory, then its arguments
    std::string productTitle;  // shown in the install prompt
    std::string password;      // asked before extraction
    std::string pathPrefix;    // leading part of every record name that is not recreated
};

// Checks each text against its field (39, 127, 79 and 127 bytes), and that
// the installer can start the setup command's program (SetupProgramProblem).
bool CheckSettings(const InstallerSettings& settings, std::string* error);

// The installer takes the setup command up to its first blank as the
// program, put behind its working folder as it is. Returns why it could not
// start the program of setupCommand (a sentence), or "" when it can.
std::string SetupProgramProblem(const std::string& setupCommand);

// The ConfigBlock for settings and payload totals: the stub's size (where the
// payload starts), the number of records, the finished file's length and the
// sum of the records' chunk counts. Checks the settings and the 2 GiB limit.
bool MakeConfigBlockFromTotals(const InstallerSettings& settings, int64_t stubSize,
                               int64_t recordCount, int64_t fileSize, int64_t totalChunks,
                               ConfigBlock* block, std::string* error);

// The largest offset and file length the format can hold (2^31 - 1).
constexpr int64_t kMaxInstallerSize = 0x7FFFFFFF;

}  // namespace sfx::pack
