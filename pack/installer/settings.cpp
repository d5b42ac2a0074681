/*
 * Checks an installer's texts and totals and puts them into the fields of the configuration block.
 * MakeConfigBlockFromTotals runs CheckSettings first, which tries each text against its field and
 * then the setup command's program; only when the totals are within their limits too does it touch
 * the block. The unbounded copy in CopyText and the casts to 32 bits rely on that order.
 */
#include "pack/installer/settings.h"

#include <cstring>


namespace sfx::pack {

namespace {

bool CheckText(const std::string& value, size_t fieldSize, const char* what, std::string* error) {
    // The field must keep one byte for the closing zero: of a 40-byte field 39 can be used, and a
    // text of 40 is refused.
    if (value.size() >= fieldSize) {
        *error = std::string(what) + " is " + std::to_string(value.size()) +
                 " bytes long; at most " + std::to_string(fieldSize - 1) + " fit";
        return false;
    }
    if (value.find('\0') != std::string::npos) {
        *error = std::string(what) + " contains a zero byte";
        return false;
    }
    return true;
}

// Needs a value that passed CheckText, as nothing here bounds the copy; zeroing the whole field
// first supplies the terminator and clears the rest.
void CopyText(const std::string& value, char* field, size_t size) {
    std::memset(field, 0, size);
    std::memcpy(field, value.data(), value.size());
}

}  // namespace

std::string SetupProgramProblem(const std::string& command) {
    if (command.empty()) return "";
    // Without a blank, find gives npos and substr takes the whole command. "setup.exe /s" yields
    // setup.exe; a path in quotes with a blank in it yields its first part with the opening quote,
    // which is refused below.
    const std::string program = command.substr(0, command.find(' '));
    if (program.empty()) {
        return "it begins with a blank, and the part up to the first blank names the program";
    }
    if (program.find('"') != std::string::npos) {
        return "the part up to the first blank names the program as it is: quotes do not group "
               "a path with blanks, and a name with quotes names no file; give the program a "
               "path without blanks, and no quotes";
    }
    if (program.find(':') != std::string::npos) {
        return "the program is found in the installer's working folder; a drive or a colon "
               "names no file there";
    }
    const size_t bad = program.find_first_of("<>|*?");
    if (bad != std::string::npos) {
        return std::string("the program's name holds '") + program[bad] +
               "', which Windows does not allow in a name";
    }
    // back() needs a program that is not empty, which the test for a leading blank has ensured.
    if (program.back() == '\\' || program.back() == '/') {
        return "the program's path ends in a folder separator and names no file";
    }
    return "";
}

bool CheckSettings(const InstallerSettings& s, std::string* error) {
    if (!CheckText(s.password, kPasswordSize, "the password", error) ||
        !CheckText(s.setupCommand, kSetupCommandSize, "the setup command", error) ||
        !CheckText(s.productTitle, kProductTitleSize, "the product title", error) ||
        !CheckText(s.pathPrefix, kPathPrefixSize, "the path prefix", error)) {
        return false;
    }
    const std::string problem = SetupProgramProblem(s.setupCommand);
    if (!problem.empty()) {
        *error = "the installer could not start the setup command " + s.setupCommand + ": " +
                 problem;
        return false;
    }
    return true;
}

bool MakeConfigBlockFromTotals(const InstallerSettings& settings, int64_t stubSize,
                               int64_t recordCount, int64_t fileSize, int64_t totalChunks,
                               ConfigBlock* block, std::string* error) {
    if (!CheckSettings(settings, error)) return false;
    if (recordCount < 1) {
        *error = "there is nothing to pack: the folder holds no files";
        return false;
    }
    // Compared as 64-bit numbers, before the casts below could cut them; stubSize is held under
    // the limit through fileSize.
    if (fileSize > kMaxInstallerSize || stubSize > fileSize || recordCount > kMaxInstallerSize ||
        totalChunks > kMaxInstallerSize) {
        *error = "the installer would be larger than 2 GiB - 1 bytes";
        return false;
    }
    std::memset(block, 0, sizeof(*block));
    block->PayloadOffset = static_cast<int32_t>(stubSize);
    block->RecordCount = static_cast<int32_t>(recordCount);
    block->ExpectedFileSize = static_cast<int32_t>(fileSize);
    block->TotalChunks = static_cast<int32_t>(totalChunks);
    CopyText(settings.password, block->Password, kPasswordSize);
    CopyText(settings.setupCommand, block->SetupCommand, kSetupCommandSize);
    CopyText(settings.productTitle, block->ProductTitle, kProductTitleSize);
    CopyText(settings.pathPrefix, block->PathPrefix, kPathPrefixSize);
    return true;
}

}  // namespace sfx::pack
