/*
 * Turns an output path and its inputs into Make rule text and writes that text to disk. Each path
 * goes through the word escaping, which has no form for a line break, so the writer checks inputs
 * and output before it opens the file. After a failed write or close the partial file is removed.
 */
#include "pack/cli/depfile.h"

#include <cstdio>

#include "pack/sys/file.h"

namespace sfx::pack {

std::string DepfileWord(const std::string& path) {
    std::string word;
    size_t backslashes = 0;
    for (char c : path) {
        if (c == ' ' || c == '\t' || c == '#') {
            // Backslashes right before an escaped character are doubled.
            word.append(backslashes, '\\');
            word += '\\';
        } else if (c == '$') {
            word += '$';
        }
        backslashes = (c == '\\') ? backslashes + 1 : 0;
        word += c;
    }
    return word;
}

std::string DepfileText(const std::string& output, const std::vector<std::string>& inputs) {
    std::string text = DepfileWord(output) + ":";
    for (const std::string& input : inputs) text += " \\\n  " + DepfileWord(input);
    text += "\n";
    for (const std::string& input : inputs) text += "\n" + DepfileWord(input) + ":\n";
    return text;
}

bool WriteDepfile(const std::string& path, const std::string& output,
                  const std::vector<std::string>& inputs, std::string* error) {
    std::vector<std::string> paths = inputs;
    paths.push_back(output);
    for (const std::string& p : paths) {
        if (p.find_first_of("\r\n") != std::string::npos) {
            *error = "cannot write the depfile " + path + ": the path " + p +
                     " holds a line break, which a depfile cannot carry";
            return false;
        }
    }
    const std::string text = DepfileText(output, inputs);
    std::FILE* file = OpenUtf8(path, "wb");
    if (file == nullptr) {
        *error = "cannot write the depfile " + path + ": " + SystemReason();
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const std::string reason = written ? "" : SystemReason();
    // fclose stands first so that the file is closed even after a short write; it also reports
    // errors of data still buffered. The reason of a short write is fetched before this call can
    // replace it.
    if (std::fclose(file) != 0 || !written) {
        *error = "cannot write the depfile " + path + ": " + (written ? SystemReason() : reason);
        RemoveFile(path);
        return false;
    }
    return true;
}

}  // namespace sfx::pack
