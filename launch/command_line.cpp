/*
 * Assembles the line that starts the configured setup program and takes such a line apart again
 * for a start through the shell. Building goes one way: the kind of program is read from its
 * extension, then the pieces are appended in a fixed order to a bounded writer over the caller's
 * buffer. An overflow is remembered there and reported once at the end, so the steps between need
 * no checks. Splitting relies on the built line opening with a quoted path.
 */
#include "launch/command_line.h"

#include <cstring>

namespace sfx {

namespace {

// Writes into the caller's buffer and keeps it terminated after each append. The size must be at
// least 1, because the constructor already stores a terminator.
class Builder {
public:
    Builder(char* out, size_t size) : out_(out), size_(size) { out_[0] = '\0'; }
    void Append(const char* text, size_t length) {
        // One byte stays reserved for the terminator: an empty 10-byte buffer takes 9 characters,
        // not 10. After one refusal later pieces are refused too, even short ones, so no line with
        // a gap can arise.
        if (!fits_ || length >= size_ - used_) {
            fits_ = false;
            return;
        }
        std::memcpy(out_ + used_, text, length);
        used_ += length;
        out_[used_] = '\0';
    }
    void Append(const char* text) { Append(text, std::strlen(text)); }
    void Repeat(char c, size_t count) {
        for (size_t i = 0; i < count; ++i) Append(&c, 1);
    }
    bool Finish() {
        if (!fits_) out_[0] = '\0';
        return fits_;
    }

private:
    char* out_;
    size_t size_;
    size_t used_ = 0;
    bool fits_ = true;
};

// Looks through the whole configured command, its arguments included, and folds ASCII letters
// only.
bool ContainsSetup(const char* command) {
    static const char kWord[] = "SETUP";
    const size_t length = std::strlen(command);
    for (size_t i = 0; i + 5 <= length; ++i) {
        size_t k = 0;
        for (; k < 5; ++k) {
            char c = command[i + k];
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            if (c != kWord[k]) break;
        }
        if (k == 5) return true;
    }
    return false;
}

// True when name ends in extension (with its dot), in any case.
bool EndsWithExtension(const char* name, size_t length, const char* extension) {
    // Only the name is folded, so the extension has to be passed in lower case.
    const size_t extensionLength = std::strlen(extension);
    if (length < extensionLength) return false;
    const char* tail = name + length - extensionLength;
    for (size_t i = 0; i < extensionLength; ++i) {
        char c = tail[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != extension[i]) return false;
    }
    return true;
}

size_t ProgramLength(const char* setupCommand) {
    const char* blank = std::strchr(setupCommand, ' ');
    return blank != nullptr ? static_cast<size_t>(blank - setupCommand) : std::strlen(setupCommand);
}

// An empty argument is quoted too, so that it is not lost.
bool NeedsQuotes(const char* arg, bool batch) {
    // The batch set has no double quote because HasBatchOperator has already refused such an
    // argument.
    return arg[0] == '\0' || std::strpbrk(arg, batch ? " \t\",;=()" : " \t\"") != nullptr;
}

// True when cmd.exe would act on a character of arg: an operator, a
// variable, an escape, or a control character that ends or splits the line.
bool HasBatchOperator(const char* arg) {
    for (const char* p = arg; *p != '\0'; ++p) {
        // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and
        // count as control characters.
        if (static_cast<unsigned char>(*p) < 0x20) return true;
    }
    return std::strpbrk(arg, "&|<>^%!\"") != nullptr;
}

// Appends arg so that the C runtime's splitter reads it back whole: in double
// quotes, a quote inside escaped with a backslash, and the backslashes before
// a quote (or before the closing quote) doubled. Other arguments go as they
// are.
void AppendArgument(Builder& line, const char* arg, bool batch) {
    if (!NeedsQuotes(arg, batch)) {
        line.Append(arg);
        return;
    }
    line.Append("\"");
    for (const char* p = arg;; ++p) {
        size_t backslashes = 0;
        while (*p == '\\') {
            ++backslashes;
            ++p;
        }
        if (*p == '\0') {
            line.Repeat('\\', backslashes * 2);
            break;
        }
        if (*p == '"') {
            // Doubled backslashes plus one that escapes the quote: one backslash before a quote
            // becomes three.
            line.Repeat('\\', backslashes * 2 + 1);
        } else {
            line.Repeat('\\', backslashes);
        }
        line.Append(p, 1);
    }
    line.Append("\"");
}

}  // namespace

// Only the part before the first blank counts, so "run.exe a.bat" is a Program.
SetupProgramKind SetupProgramKindOf(const char* setupCommand) {
    const size_t length = ProgramLength(setupCommand);
    if (EndsWithExtension(setupCommand, length, ".bat") ||
        EndsWithExtension(setupCommand, length, ".cmd")) {
        return SetupProgramKind::Batch;
    }
    if (EndsWithExtension(setupCommand, length, ".msi")) return SetupProgramKind::Package;
    return SetupProgramKind::Program;
}

unsigned long BuildSetupCommandLine(const char* workDir, const char* setupCommand, int argc,
                                    const char* const* argv, char* out, size_t outSize,
                                    const char* msiexecPath) {
    if (outSize == 0) return kSetupLineTooLong;
    Builder line(out, outSize);
    const SetupProgramKind kind = SetupProgramKindOf(setupCommand);
    const bool batch = kind == SetupProgramKind::Batch;
    const char* blank = std::strchr(setupCommand, ' ');
    if (kind == SetupProgramKind::Package) {
        line.Append("\"");
        line.Append(msiexecPath);
        line.Append("\" /i ");
    }
    line.Append("\"");
    // No separator is added, so workDir must bring its own trailing one.
    line.Append(workDir);
    line.Append(setupCommand, ProgramLength(setupCommand));
    line.Append("\"");
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-' && argv[i][1] == 'p') continue;  // the password stays here
        if (batch && HasBatchOperator(argv[i])) {
            // This return bypasses Finish, so the part already built is cleared here.
            out[0] = '\0';
            return kSetupLineBatchOperator;
        }
        line.Append(" ");
        AppendArgument(line, argv[i], batch);
    }
    // The tail starts with its own blank and goes in unquoted: "setup.exe /s" with the argument -x
    // ends in -x /s -sms.
    if (blank != nullptr) line.Append(blank);
    if (ContainsSetup(setupCommand)) line.Append(" -sms");
    return line.Finish() ? kSetupLineBuilt : kSetupLineTooLong;
}

// For a package the program is msiexec and the parameters begin with /i. The parameters point into
// commandLine, which must outlive them; on failure neither output is written.
bool SplitSetupCommandLine(const char* commandLine, char* program, size_t programSize,
                           const char** parameters) {
    if (commandLine[0] != '"') return false;
    const char* close = std::strchr(commandLine + 1, '"');
    if (close == nullptr) return false;
    const size_t length = static_cast<size_t>(close - commandLine - 1);
    if (length >= programSize) return false;
    std::memcpy(program, commandLine + 1, length);
    program[length] = '\0';
    const char* rest = close + 1;
    while (*rest == ' ') ++rest;
    *parameters = rest;
    return true;
}

bool StartThroughShell(unsigned long createProcessError) {
    return createProcessError == 740 || createProcessError == 193;
}

}  // namespace sfx
