#include "pack/installer/payload_names.h"

#include <map>

#include "pack/text/codepage.h"

namespace sfx::pack {

namespace {

std::string Shown(const std::string& bytes) { return PrintableName(Cp1252ToUtf8(bytes)); }

// The file Windows looks for when started with program: a name without an
// extension gets ".exe".
std::string ProgramFile(const std::string& program) {
    const size_t dot = program.rfind('.');
    const size_t slash = program.find_last_of("\\/");
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return hasExtension ? program : program + ".exe";
}

// The setup command's program is the part up to its first blank. A longer
// part of it, cut at a later blank or whole, that names a packed file is
// what was meant: "My Setup\setup.exe" starts My.exe with the arguments
// "Setup\setup.exe".
std::string MeantProgram(const std::string& command,
                         const std::map<std::string, const std::string*>& seen) {
    for (size_t cut = command.size(); cut > command.find(' '); cut = command.rfind(' ', cut - 1)) {
        const auto found = seen.find(FoldCase1252(command.substr(0, cut)));
        if (found != seen.end()) return *found->second;
    }
    return "";
}

void CheckSetupProgram(const std::string& command,
                       const std::map<std::string, const std::string*>& seen,
                       std::vector<std::string>* warnings) {
    if (command.empty()) return;
    const std::string program = command.substr(0, command.find(' '));
    const std::string file = ProgramFile(program);
    if (command.find(' ') != std::string::npos) {
        const std::string meant = MeantProgram(command, seen);
        if (!meant.empty()) {
            warnings->push_back(
                "the setup command " + Shown(command) + " names the packed file " + Shown(meant) +
                " with a blank in it, but the installer starts the part up to the first blank: "
                "Windows looks for " + Shown(file) + " in the extraction folder and hands it " +
                Shown(command.substr(program.size() + 1)) +
                " as arguments (quotes do not group a path with blanks): give the program a path "
                "without blanks");
            return;
        }
    }
    if (seen.count(FoldCase1252(program)) == 0 && seen.count(FoldCase1252(file)) == 0) {
        warnings->push_back("the setup command starts " + Shown(program) +
                            ", which is not among the packed files (the part up to the first "
                            "blank names the program, relative to the extraction folder)");
    }
}

// A name below a typical working folder (kMaxTypicalNameBytes) must keep
// the whole path within 259 bytes of UTF-8, as the installer carries paths;
// its folder part also holds the installer's 12-byte temporary file.
void CheckNameLength(const std::string& name, std::vector<std::string>* warnings) {
    const std::string utf8 = Cp1252ToUtf8(name);
    const size_t slash = utf8.rfind('\\');
    const size_t folder = slash == std::string::npos ? 0 : slash + 1;
    const char* const budget =
        " bytes as UTF-8 below a user's working folder such as "
        "C:\\Users\\<20 characters>\\AppData\\Local\\Temp\\~EXB0000\\ (58 bytes), so that the "
        "path stays within 259 bytes; such a user's installer cannot extract it";
    if (utf8.size() > kMaxTypicalNameBytes) {
        warnings->push_back(PrintableName(utf8) + " is " + std::to_string(utf8.size()) +
                            " bytes long; a name may take " + std::to_string(kMaxTypicalNameBytes) +
                            budget);
    } else if (folder > kMaxTypicalFolderBytes) {
        warnings->push_back(PrintableName(utf8) + ": its folder part is " + std::to_string(folder) +
                            " bytes long; a folder may take " +
                            std::to_string(kMaxTypicalFolderBytes) + budget +
                            " (the folder also holds a temporary file of 12 bytes)");
    }
}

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
        CheckNameLength(name, &warnings);
    }
    CheckSetupProgram(settings.setupCommand, seen, &warnings);
    return warnings;
}

}  // namespace sfx::pack
