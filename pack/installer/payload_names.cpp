#include "pack/installer/payload_names.h"

#include <map>

#include "pack/text/codepage.h"

namespace sfx::pack {

namespace {

std::string Shown(const std::string& bytes) { return PrintableName(Cp1252ToUtf8(bytes)); }

}  // namespace

std::vector<std::string> CheckPayloadNames(const InstallerSettings& settings,
                                           const std::vector<std::string>& relativeNames) {
    std::vector<std::string> warnings;
    std::map<std::string, const std::string*> seen;
    for (const std::string& name : relativeNames) {
        auto inserted = seen.emplace(FoldCase1252(name), &name);
        if (!inserted.second && *inserted.first->second != name) {
            warnings.push_back(Shown(*inserted.first->second) + " and " + Shown(name) +
                               " differ only in letter case: on Windows the second replaces "
                               "the first");
        }
    }
    if (!settings.setupCommand.empty()) {
        const std::string program = settings.setupCommand.substr(0, settings.setupCommand.find(' '));
        if (seen.find(FoldCase1252(program)) == seen.end()) {
            warnings.push_back("the setup command starts " + Shown(program) +
                               ", which is not among the packed files (the part up to the first "
                               "blank names the program, relative to the extraction folder)");
        }
    }
    return warnings;
}

}  // namespace sfx::pack
