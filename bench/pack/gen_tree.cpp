// Writes a deterministic mixed tree of files for the packing benchmark:
// text (source code, documentation, logs), program-like binaries, and data
// that is already compressed. The same arguments give the same bytes with
// any compiler: every random draw is a statement of its own, never one of
// several operands whose order of evaluation is unspecified.
//
//   pack_gen_tree OUTDIR [MEGABYTES]   (default 200)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "gen_common.h"

namespace fs = std::filesystem;
using bench::MakeWords;
using bench::Random;
using bench::WriteFile;

namespace {

std::string SourceText(Random& r, const std::vector<std::string>& words, size_t size) {
    static const char* const kKeywords[] = {"if", "return", "for", "while", "const", "int",
                                            "static", "void", "struct", "else", "auto", "bool"};
    std::string out;
    int depth = 0;
    while (out.size() < size) {
        out.append(static_cast<size_t>(depth) * 4, ' ');
        const size_t kind = r.Below(10);
        // Opens a block only while fewer than five are open. At depth 5 the kinds 0 and 1 fall
        // through to the next test and close a block instead; at depth 0 the kinds 2 and 3 have
        // nothing to close and end in the assignment at the bottom.
        if (kind < 2 && depth < 5) {
            const char* keyword = kKeywords[r.Below(12)];
            const std::string& word = words[r.Skewed(words.size())];
            const uint64_t limit = r.Below(1000);
            out += std::string(keyword) + " (" + word + " < " + std::to_string(limit) + ") {\n";
            ++depth;
            continue;
        }
        if (kind < 4 && depth > 0) {
            out += "}\n";
            --depth;
            continue;
        }
        if (kind == 4) {
            out += "// ";
            for (size_t i = 0, n = 3 + r.Below(10); i < n; ++i) {
                out += words[r.Skewed(words.size())];
                out += " ";
            }
            out += "\n";
            continue;
        }
        const std::string& object = words[r.Skewed(words.size())];
        const std::string& member = words[r.Skewed(words.size())];
        const std::string& function = words[r.Skewed(words.size())];
        const uint64_t number = r.Below(64);
        const std::string& argument = words[r.Skewed(words.size())];
        out += object + "_" + member + " = " + function + "(" + std::to_string(number) + ", " +
               argument + ");\n";
    }
    // Cuts the text to exactly size bytes, even in mid-line; main adds size to its totals without
    // asking for the real length.
    out.resize(size);
    return out;
}

std::string LogText(Random& r, const std::vector<std::string>& words, size_t size) {
    static const char* const kLevels[] = {"INFO", "DEBUG", "WARN", "ERROR"};
    std::string out;
    uint64_t t = 1700000000000ull + r.Below(1000000);
    char line[256];
    while (out.size() < size) {
        // Time stands still or moves on by up to 4999, so neighbouring lines share their leading
        // digits, as in a real log.
        t += r.Below(5000);
        // Skewed(4) gives index 0 whenever 4^u is below 2, that is for u under 0.5, so about half
        // of the lines are INFO.
        const char* level = kLevels[r.Skewed(4)];
        const std::string& source = words[r.Skewed(64)];
        const std::string& verb = words[r.Skewed(words.size())];
        const std::string& object = words[r.Skewed(words.size())];
        const uint64_t id = r.Below(100000);
        const uint64_t took = r.Below(2000);
        // Words have at most three syllables of five letters, 15 characters, so a line stays well
        // within the 256 bytes. A longer one would be cut and lose its line break.
        std::snprintf(line, sizeof(line), "%llu [%s] %s: %s %s id=%llu took %llums\n",
                      static_cast<unsigned long long>(t), level, source.c_str(), verb.c_str(),
                      object.c_str(), static_cast<unsigned long long>(id),
                      static_cast<unsigned long long>(took));
        out += line;
    }
    out.resize(size);
    return out;
}

std::string Prose(Random& r, const std::vector<std::string>& words, size_t size) {
    std::string out;
    size_t column = 0;
    while (out.size() < size) {
        const std::string& w = words[r.Skewed(words.size())];
        out += w;
        column += w.size() + 1;
        if (r.Below(12) == 0) out += ".";
        // The line is broken after the word that passes the limit, so lines can be longer than 72:
        // at column 70 a word of 8 letters makes it 79, and only then comes the break.
        if (column > 72) {
            out += "\n";
            column = 0;
            if (r.Below(8) == 0) out += "\n";
        } else {
            out += " ";
        }
    }
    out.resize(size);
    return out;
}

// Program-like bytes: instructions drawn from a skewed table of patterns,
// with immediates that are mostly small or near each other, string tables
// and zero padding.
std::string Binary(Random& r, const std::vector<std::string>& words,
                   const std::vector<std::string>& patterns, size_t size) {
    std::string out;
    // Starts between 0x401000 and 0x410FFF and moves up by at most 255 at a time, so successive
    // addresses mostly share their upper bytes and give deflate near repeats.
    uint32_t address = 0x401000 + static_cast<uint32_t>(r.Below(0x10000));
    while (out.size() < size) {
        const uint64_t kind = r.Below(100);
        // The chances are per block, not per byte: 85 % instructions, 8 % strings, 4 % zeros and 3
        // % noise.
        if (kind < 85) {
            for (int i = 0; i < 16; ++i) {
                out += patterns[r.Skewed(patterns.size())];
                if (r.Below(3) == 0) {
                    address += static_cast<uint32_t>(r.Below(256));
                    out.append(reinterpret_cast<const char*>(&address), 4);
                }
            }
        } else if (kind < 93) {
            for (int i = 0; i < 8; ++i) {
                out += words[r.Skewed(words.size())];
                // Appended as a char, since the C string "\0" would add nothing.
                out += '\0';
            }
        } else if (kind < 97) {
            out.append(16 * (1 + r.Below(32)), '\0');
        } else {
            for (int i = 0; i < 32; ++i) out += static_cast<char>(r.Next());
        }
    }
    out.resize(size);
    return out;
}

std::string Compressed(Random& r, size_t size) {
    std::string out(size, '\0');
    // Random bytes take the place of compressed data. Up to 7 bytes at the end stay zero when size
    // is no multiple of 8: of 10001 bytes, the last one.
    for (size_t i = 0; i + 8 <= size; i += 8) {
        const uint64_t v = r.Next();
        std::copy(reinterpret_cast<const char*>(&v), reinterpret_cast<const char*>(&v) + 8, &out[i]);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pack_gen_tree OUTDIR [MEGABYTES]\n");
        return 2;
    }
    const fs::path root = argv[1];
    const uint64_t total = (argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 200) * 1000000ull;
    Random r(20240101);
    const std::vector<std::string> words = MakeWords(r, 20000);
    std::vector<std::string> patterns;
    // The patterns are drawn once for the whole tree, so the binaries have sequences of 1 to 6
    // bytes in common.
    for (int i = 0; i < 2000; ++i) {
        std::string p;
        for (uint64_t k = 0, n = 1 + r.Below(6); k < n; ++k) p += static_cast<char>(r.Below(256));
        patterns.push_back(p);
    }
    std::vector<std::string> packages;
    for (int i = 0; i < 24; ++i) {
        packages.push_back("pkg_" + words[r.Below(words.size())] + std::to_string(i));
    }

    // Shares of the bytes: text 45 %, binaries 30 %, compressed 25 %.
    const uint64_t textQuota = total * 45 / 100;
    const uint64_t binaryQuota = total * 30 / 100;
    // Takes what the rounded-down shares leave, so the three add up to total exactly: 90, 60 and
    // 50 MB of the default 200.
    const uint64_t compressedQuota = total - textQuota - binaryQuota;
    uint64_t text = 0, binary = 0, compressed = 0;
    size_t files = 0;
    // Each pass picks one folder and one name and writes up to three files there, at most one of
    // each kind whose quota is still open.
    while (text < textQuota || binary < binaryQuota || compressed < compressedQuota) {
        const std::string& package = packages[r.Below(packages.size())];
        const bool inSrc = r.Below(2) != 0;
        // Drawn even when inSrc is set, so each pass takes the same number of draws for its path.
        const std::string& folder = words[r.Skewed(200)];
        const fs::path dir = root / package / (inSrc ? std::string("src") : folder);
        // The files of one pass share this name and differ in extension. The count rises with each
        // file written, so later passes get new names.
        const std::string base = words[r.Below(words.size())] + "_" + std::to_string(files);
        if (text < textQuota) {
            // The remaining quota caps the last file, so the share is met exactly and the loop can
            // end.
            const size_t size = std::min<uint64_t>(r.LogSize(200, 600000), textQuota - text);
            const uint64_t kind = r.Below(3);
            if (kind == 0) {
                const std::string content = SourceText(r, words, size);
                WriteFile(dir / (base + ".cpp"), content);
            } else if (kind == 1) {
                const std::string content = LogText(r, words, size);
                WriteFile(dir / (base + ".log"), content);
            } else {
                const std::string content = Prose(r, words, size);
                WriteFile(dir / (base + ".txt"), content);
            }
            text += size;
            ++files;
        }
        // The draw follows the quota test, so a full quota takes no more draws.
        if (binary < binaryQuota && r.Below(3) == 0) {
            const size_t size = std::min<uint64_t>(r.LogSize(2000, 4000000), binaryQuota - binary);
            const char* extension = r.Below(2) ? ".dll" : ".exe";
            const std::string content = Binary(r, words, patterns, size);
            WriteFile(dir / (base + extension), content);
            binary += size;
            ++files;
        }
        if (compressed < compressedQuota && r.Below(5) == 0) {
            const size_t size = std::min<uint64_t>(r.LogSize(10000, 3000000), compressedQuota - compressed);
            static const char* const kExtensions[] = {".jpg", ".png", ".zip", ".cab"};
            const char* extension = kExtensions[r.Below(4)];
            const std::string content = Compressed(r, size);
            WriteFile(dir / (base + extension), content);
            compressed += size;
            ++files;
        }
    }
    std::printf("%zu files, %llu bytes (text %llu, binaries %llu, compressed %llu)\n", files,
                static_cast<unsigned long long>(text + binary + compressed),
                static_cast<unsigned long long>(text), static_cast<unsigned long long>(binary),
                static_cast<unsigned long long>(compressed));
    return 0;
}
