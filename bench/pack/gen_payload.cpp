// Writes a deterministic payload that looks like what a vendor ships: PE
// programs and libraries (x86 and x86-64 code with calls between functions,
// import names, string tables, a shared runtime in every product), its
// documentation (HTML manual pages, text, a licence in every package),
// already-compressed media and archives, many small similar settings and
// translation files, and byte-identical copies of runtime libraries and
// licences in several packages. Every random draw is a statement of its own,
// so the same arguments give the same bytes with any compiler.
//
//   pack_gen_payload OUTDIR [MEGABYTES]   (default 160)
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "gen_common.h"

namespace fs = std::filesystem;
using bench::MakeWords;
using bench::Random;
using bench::WriteFile;

namespace {

using Bytes = std::string;

// Overwrites two bytes in little-endian order, so 0x8664 becomes 64 86. The buffer must already
// hold at + 2 bytes, as nothing here grows it.
void Put16(Bytes* b, size_t at, uint16_t v) {
    (*b)[at] = static_cast<char>(v);
    (*b)[at + 1] = static_cast<char>(v >> 8);
}
void Put32(Bytes* b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<char>(v >> (8 * i));
}
void Append32(Bytes* b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b->push_back(static_cast<char>(v >> (8 * i)));
}

// A function body as a template: instruction bytes with holes for calls to
// other functions (by index in the pool) and to imports (by index).
struct Function {
    Bytes code;
    struct Hole {
        // Offset in code of the four operand bytes, just after the opcode; MakePe adds the
        // function's place in .text to it.
        size_t at;
        bool import;  // FF 15 [absolute] or E8 relative
        size_t target;
    };
    std::vector<Hole> holes;
};

// Common instruction shapes of compiled code (x86 and x86-64 share most).
const char* const kShapes[] = {
    "\x8B\x45", "\x89\x45", "\x8B\x4D", "\x89\x4D", "\x8B\x55", "\x8D\x45", "\x8D\x4D", "\x83\x7D",
    "\x83\xC4", "\x83\xEC", "\x85\xC0", "\x33\xC0", "\x3B\xC1", "\x8B\xF0", "\x8B\xCE", "\x50",
    "\x51", "\x56", "\x57", "\x5E", "\x5F", "\x6A", "\x68", "\x74", "\x75", "\xEB", "\x0F\xB6",
    "\xC7\x45", "\x48\x8B\x4C\x24", "\x48\x89\x5C\x24", "\x48\x8D\x15", "\x4C\x8B\xC0", "\x48\x85\xC0",
};
const size_t kShapeCount = sizeof(kShapes) / sizeof(kShapes[0]);

// Draws one function as bytes plus holes. poolSize is the size the pool will have when complete,
// so a function may call one that is not made yet; MakePe fills the holes once it knows where each
// function lies.
Function MakeFunction(Random& r, size_t poolSize, size_t imports, bool x64) {
    Function f;
    if (x64) {
        // Appended as a C string, which works because it contains no zero byte; one would end it
        // early. The same holds for the entries of kShapes.
        f.code += "\x48\x89\x5C\x24\x08\x57\x48\x83\xEC";
        f.code += static_cast<char>(0x20 + 8 * r.Below(8));
    } else {
        f.code += "\x55\x8B\xEC\x83\xEC";
        f.code += static_cast<char>(4 * (1 + r.Below(16)));
    }
    // Log-uniform sizes keep most functions short: about half of them have fewer than 42 steps,
    // the square root of 6 * 300.
    const size_t steps = r.LogSize(6, 300);
    for (size_t i = 0; i < steps; ++i) {
        const uint64_t kind = r.Below(100);
        if (kind < 12) {
            f.code += '\xE8';
            // The offset is taken before the four zero bytes are appended, so it points at the
            // operand: with E8 at offset 10, at is 11.
            f.holes.push_back({f.code.size(), false, r.Skewed(poolSize)});
            f.code.append(4, '\0');
        } else if (kind < 17) {
            f.code += "\xFF\x15";
            f.holes.push_back({f.code.size(), true, r.Skewed(imports)});
            f.code.append(4, '\0');
        } else if (kind < 22) {
            f.code += '\xB8';
            Append32(&f.code, static_cast<uint32_t>(r.Skewed(4096)));
        } else {
            const char* shape = kShapes[r.Skewed(kShapeCount)];
            f.code += shape;
            f.code += static_cast<char>(r.Skewed(64) * 4);
        }
    }
    f.code += x64 ? "\x48\x83\xC4\x20\x5F\xC3" : "\x8B\xE5\x5D\xC3";
    return f;
}

const char* const kImports[] = {
    "CreateFileW", "ReadFile", "WriteFile", "CloseHandle", "GetLastError", "HeapAlloc",
    "HeapFree", "GetProcAddress", "LoadLibraryW", "GetModuleHandleW", "MultiByteToWideChar",
    "WideCharToMultiByte", "RegOpenKeyExW", "RegQueryValueExW", "RegCloseKey", "SendMessageW",
    "CreateWindowExW", "DefWindowProcW", "GetMessageW", "DispatchMessageW", "SetWindowTextW",
    "EnterCriticalSection", "LeaveCriticalSection", "InitializeCriticalSection", "Sleep",
    "WaitForSingleObject", "CreateThread", "ExitProcess", "GetCommandLineW", "lstrlenW",
    "FindFirstFileW", "FindNextFileW", "FindClose", "GetFileAttributesW", "SetFilePointerEx",
    "VirtualAlloc", "VirtualFree", "QueryPerformanceCounter", "GetTickCount", "OutputDebugStringW"};
const size_t kImportCount = sizeof(kImports) / sizeof(kImports[0]);

// A PE image: headers, .text with the chosen functions laid out and their
// calls resolved, .rdata with import names and strings, .data mostly zero.
Bytes MakePe(Random& r, const std::vector<Function>& pool, const std::vector<size_t>& chosen,
             const std::vector<std::string>& words, bool x64, bool dll, size_t dataSize) {
    const uint32_t base = x64 ? 0x40000000u : 0x10000000u;
    const uint32_t textRva = 0x1000;
    Bytes text;
    // An entry of 0 means that the function is not in this image. No function placed below can
    // have that address, since the addresses start at textRva.
    std::vector<uint32_t> where(pool.size(), 0);
    // Places every chosen function and notes its address before any call is resolved, because
    // calls go forwards as well as backwards. Starts are multiples of 16, so a text of 0x35 bytes
    // is first padded to 0x40. An id must not appear twice: where would keep only the last copy,
    // and the first would keep its empty holes.
    for (size_t id : chosen) {
        while (text.size() % 16 != 0) text += '\xCC';
        where[id] = textRva + static_cast<uint32_t>(text.size());
        text += pool[id].code;
    }
    // Rounds up to whole pages of 0x1000: 0x2345 bytes of text count as 0x3000, which puts .rdata
    // at 0x4000. Padding text to 0x200 bytes further down cannot cross that boundary, so the
    // address stays right.
    const uint32_t rdataRva = textRva + ((static_cast<uint32_t>(text.size()) + 0xFFF) & ~0xFFFu);
    // Calls: functions not in this image go to one stub at the start.
    for (size_t id : chosen) {
        const size_t start = where[id] - textRva;
        for (const Function::Hole& h : pool[id].holes) {
            const size_t at = start + h.at;
            if (h.import) {
                // Imports resolve to a slot in the table that opens .rdata, so h.target must be
                // below kImportCount. The slot width has to match the table written below: import
                // 3 of a 32-bit image lies 12 bytes in.
                Put32(&text, at, base + rdataRva + static_cast<uint32_t>(h.target) * (x64 ? 8 : 4));
            } else {
                const uint32_t target = where[h.target] != 0 ? where[h.target] : textRva;
                // A relative call counts from the byte after its operand. An operand at text
                // offset 0x26 with the target 0x1000 gives 0x1000 - 0x102A, which wraps to
                // 0xFFFFFFD6, or -42.
                Put32(&text, at, target - (textRva + static_cast<uint32_t>(at) + 4));
            }
        }
    }
    Bytes rdata;
    // The import slots must come first in .rdata, since the calls above already hold addresses
    // counted from rdataRva.
    for (size_t i = 0; i < kImportCount; ++i) {
        Append32(&rdata, 0x2000 + static_cast<uint32_t>(i) * 32);
        if (x64) Append32(&rdata, 0);
    }
    for (size_t i = 0; i < kImportCount; ++i) {
        rdata += kImports[i];
        rdata += '\0';
    }
    const size_t strings = 50 + r.Below(400);
    for (size_t i = 0; i < strings; ++i) {
        const std::string& a = words[r.Skewed(words.size())];
        const std::string& b = words[r.Skewed(words.size())];
        const std::string s = a + " " + b + (r.Below(3) == 0 ? ": %s\n" : "");
        for (char c : s) {
            rdata += c;
            if (r.Below(2) == 0) rdata += '\0';  // some UTF-16 text
        }
        rdata.append(2, '\0');
    }
    // Tables of function addresses (vtables, dispatch tables).
    for (size_t i = 0; i < 64 && !chosen.empty(); ++i) {
        // Only ids from chosen are used, so where is never 0 here and each entry is the start of a
        // function in this image.
        Append32(&rdata, base + where[chosen[r.Below(chosen.size())]]);
        if (x64) Append32(&rdata, 0);
    }
    const uint32_t dataRva = rdataRva + ((static_cast<uint32_t>(rdata.size()) + 0xFFF) & ~0xFFFu);
    Bytes data(dataSize, '\0');
    for (size_t i = 0; i < dataSize / 64; ++i) {
        // Offsets are multiples of 4 that leave room for four bytes: a dataSize of 512 gives 8
        // writes at offsets from 0 to 508. Under 64 bytes the loop does not run, so Below never
        // gets 0. Two writes may hit the same place.
        const size_t at = r.Below(dataSize / 4) * 4;
        const uint32_t value = static_cast<uint32_t>(r.Skewed(1u << 16));
        Put32(&data, at, value);
    }

    // Pads to the file alignment set in the header below: 0x2345 bytes become 0x2400, and a
    // multiple of 0x200 stays as it is.
    const auto align = [](Bytes* b) { b->resize((b->size() + 0x1FF) & ~size_t{0x1FF}, '\0'); };
    align(&text);
    align(&rdata);
    align(&data);
    // The headers take 0x400 bytes, the same number as the size at opt + 60 and the first raw
    // offset. The larger x64 layout uses them up to 0x200, which is 0x98 + 0xF0 + 3 * 40.
    Bytes out(0x400, '\0');
    out[0] = 'M';
    out[1] = 'Z';
    Put16(&out, 2, 0x90);
    // Offset 0x3C holds the position of the PE signature, so 0x80 must match the place where it is
    // copied below. The DOS message ends at 0x79, short of it.
    Put32(&out, 0x3C, 0x80);
    std::memcpy(&out[0x4E], "This program cannot be run in DOS mode.\r\r\n$", 43);
    std::memcpy(&out[0x80], "PE\0\0", 4);
    Put16(&out, 0x84, x64 ? 0x8664 : 0x014C);
    Put16(&out, 0x86, 3);
    Put32(&out, 0x88, 0x65920000u + static_cast<uint32_t>(r.Below(0x10000)));
    const uint16_t optSize = x64 ? 0xF0 : 0xE0;
    Put16(&out, 0x94, optSize);
    Put16(&out, 0x96, static_cast<uint16_t>(dll ? 0x2102 : 0x0102));
    const size_t opt = 0x98;
    // 0x20B marks the 64-bit optional header, 0x10B the 32-bit one; optSize above has to agree,
    // because the section table starts right behind it.
    Put16(&out, opt, x64 ? 0x20B : 0x10B);
    Put32(&out, opt + 4, static_cast<uint32_t>(text.size()));
    // Entry point: the first function laid out, which is also where calls to absent functions go.
    Put32(&out, opt + 16, textRva);
    if (!x64) Put32(&out, opt + 28, base);
    Put32(&out, opt + 32, 0x1000);
    Put32(&out, opt + 36, 0x200);
    Put16(&out, opt + 40, 6);
    Put32(&out, opt + 56, dataRva + ((static_cast<uint32_t>(data.size()) + 0xFFF) & ~0xFFFu));
    Put32(&out, opt + 60, 0x400);
    Put16(&out, opt + 68, dll ? 2 : 3);
    const size_t sections = opt + optSize;
    const struct { const char* name; uint32_t rva; const Bytes* body; uint32_t flags; } table[] = {
        {".text", textRva, &text, 0x60000020}, {".rdata", rdataRva, &rdata, 0x40000040},
        {".data", dataRva, &data, 0xC0000040}};
    uint32_t raw = 0x400;
    for (int i = 0; i < 3; ++i) {
        const size_t s = sections + 40 * static_cast<size_t>(i);
        std::memcpy(&out[s], table[i].name, std::strlen(table[i].name));
        Put32(&out, s + 8, static_cast<uint32_t>(table[i].body->size()));
        Put32(&out, s + 12, table[i].rva);
        Put32(&out, s + 16, static_cast<uint32_t>(table[i].body->size()));
        // raw advances by the padded size of each section, in the order in which the bodies are
        // appended to out; changing one order alone would break the offsets. With 0x2400 bytes of
        // text, .rdata starts at 0x2800.
        Put32(&out, s + 20, raw);
        Put32(&out, s + 36, table[i].flags);
        raw += static_cast<uint32_t>(table[i].body->size());
    }
    out += text;
    out += rdata;
    out += data;
    return out;
}

// English's most frequent words, in order: documentation is made of them
// as much as of its own terms.
const char* const kCommonWords[] = {
    "the", "to", "of", "and", "a", "in", "is", "for", "that", "you", "it", "on", "with", "as",
    "are", "be", "this", "or", "by", "from", "can", "not", "an", "when", "if", "at", "which",
    "your", "all", "will", "has", "each", "one", "its", "then", "must", "more", "only", "into",
    "other", "new", "use", "may", "any", "these", "after", "before", "first", "set", "see"};
const size_t kCommonCount = sizeof(kCommonWords) / sizeof(kCommonWords[0]);

// Stock phrases that documentation repeats ("see the section", "click OK
// to"), made once from the common words and the terms.
std::vector<std::string> MakePhrases(Random& r, const std::vector<std::string>& words, size_t count) {
    std::vector<std::string> phrases;
    for (size_t i = 0; i < count; ++i) {
        std::string p;
        for (uint64_t k = 0, n = 3 + r.Below(6); k < n; ++k) {
            if (k > 0) p += ' ';
            p += r.Below(2) == 0 ? std::string(kCommonWords[r.Skewed(kCommonCount)])
                                 : words[r.Skewed(words.size())];
        }
        phrases.push_back(p);
    }
    return phrases;
}

// One sentence: common words and terms (a document keeps to a few hundred
// terms of its own, words[first..]), now and then a stock phrase, a comma,
// a capital at the start and a full stop at the end.
std::string Sentence(Random& r, const std::vector<std::string>& words, size_t first,
                     const std::vector<std::string>& phrases) {
    std::string s;
    const uint64_t length = 5 + r.Below(20);
    for (uint64_t k = 0; k < length; ++k) {
        if (k > 0) s += (r.Below(9) == 0) ? ", " : " ";
        const uint64_t kind = r.Below(100);
        if (kind < 45) {
            s += kCommonWords[r.Skewed(kCommonCount)];
        } else if (kind < 52) {
            s += phrases[r.Skewed(phrases.size())];
        } else {
            // Wraps at the end of the vocabulary: with 12000 words, a first of 11990 and a draw of
            // 25 give word 15.
            s += words[(first + r.Skewed(400)) % words.size()];
        }
    }
    s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    return s + ".";
}

// Paragraphs of sentences on one topic, wrapped at column (a large column:
// one line per paragraph, as in markup), a blank line between paragraphs.
Bytes Prose(Random& r, const std::vector<std::string>& words, size_t size, size_t column = 72) {
    // The first call makes the phrases from its own words and draws; later calls reuse them
    // whatever words they pass. That first call therefore takes extra draws, and moving it changes
    // the bytes generated after it.
    static std::vector<std::string> phrases;
    if (phrases.empty()) phrases = MakePhrases(r, words, 300);
    const size_t topic = r.Skewed(words.size());
    Bytes out;
    while (out.size() < size) {
        size_t at = 0;
        for (uint64_t n = 0, sentences = 2 + r.Below(6); n < sentences; ++n) {
            const std::string sentence = Sentence(r, words, topic, phrases);
            size_t start = 0;
            // Splits the sentence at spaces, while at counts the characters on the current line
            // across sentences. With column 72, a word of 3 letters after 68 characters just fits
            // (68 + 1 + 3), and one of 4 starts a new line.
            while (start < sentence.size()) {
                size_t end = sentence.find(' ', start);
                if (end == std::string::npos) end = sentence.size();
                const size_t length = end - start;
                if (at > 0 && at + 1 + length > column) {
                    out += "\r\n";
                    at = 0;
                } else if (at > 0) {
                    out += ' ';
                    ++at;
                }
                out.append(sentence, start, length);
                at += length;
                start = end + 1;
            }
        }
        out += column < 1000 ? "\r\n\r\n" : " ";
    }
    // Cuts the last paragraph, if need be inside a word, so callers get exactly size bytes.
    out.resize(size);
    return out;
}

Bytes Html(Random& r, const std::vector<std::string>& words, const std::string& title, size_t size) {
    Bytes out =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + title +
        "</title>\n<link rel=\"stylesheet\" href=\"../style/manual.css\">\n</head>\n<body>\n"
        "<div class=\"nav\"><a href=\"index.html\">Contents</a> | <a href=\"search.html\">Search</a>"
        "</div>\n<h1>" + title + "</h1>\n";
    // The size is a goal, not a limit: the loop stops once it is within 200 bytes of it, but the
    // last block can go past it. Adding 200 on the left avoids an unsigned wrap for small sizes.
    while (out.size() + 200 < size) {
        const uint64_t kind = r.Below(10);
        if (kind == 0) {
            const std::string& id = words[r.Below(words.size())];
            const std::string& a = words[r.Skewed(words.size())];
            const std::string& b = words[r.Skewed(words.size())];
            out += "<h2 id=\"" + id + "\">" + a + " " + b + "</h2>\n";
        } else if (kind == 1) {
            out += "<table class=\"options\">\n";
            for (uint64_t i = 0, n = 2 + r.Below(8); i < n; ++i) {
                const std::string& option = words[r.Skewed(words.size())];
                const Bytes text = Prose(r, words, 40 + r.Below(80), 1000);
                out += "<tr><td><code>/" + option + "</code></td><td>" + text + "</td></tr>\n";
            }
            out += "</table>\n";
        } else {
            out += "<p>" + Prose(r, words, 100 + r.Below(600), 1000) + "</p>\n";
        }
    }
    out += "</body>\n</html>\n";
    return out;
}

Bytes Media(Random& r, const char* kind, size_t size) {
    Bytes out(size, '\0');
    // Fills in eight random bytes at a time, which deflate cannot shrink in practice. A remainder
    // of up to 7 bytes stays zero: of 13 bytes, the last 5 do.
    for (size_t i = 0; i + 8 <= size; i += 8) {
        const uint64_t v = r.Next();
        std::memcpy(&out[i], &v, 8);
    }
    if (std::strcmp(kind, "jpg") == 0 && size > 4) std::memcpy(&out[0], "\xFF\xD8\xFF\xE0", 4);
    if (std::strcmp(kind, "png") == 0 && size > 8) std::memcpy(&out[0], "\x89PNG\r\n\x1A\n", 8);
    if (std::strcmp(kind, "zip") == 0 && size > 4) std::memcpy(&out[0], "PK\x03\x04", 4);
    if (std::strcmp(kind, "cab") == 0 && size > 4) std::memcpy(&out[0], "MSCF", 4);
    return out;
}

Bytes Settings(Random& r, const std::vector<std::string>& words, const std::vector<std::string>& keys,
               size_t lines) {
    Bytes out = "; generated settings\r\n[" + words[r.Skewed(64)] + "]\r\n";
    for (size_t i = 0; i < lines; ++i) {
        out += keys[i % keys.size()] + "=" + words[r.Skewed(words.size())] + "\r\n";
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: pack_gen_payload OUTDIR [MEGABYTES]\n");
        return 2;
    }
    const fs::path root = argv[1];
    // Megabytes are units of 10^6 bytes. An argument that is not a number reads as 0, which leaves
    // every quota at 0 and writes no files.
    const uint64_t total = (argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 160) * 1000000ull;
    Random r(20241216);
    const std::vector<std::string> words = MakeWords(r, 12000);

    // The code: a pool of functions; every image takes the shared runtime
    // (the first functions of the pool) and a share of the rest.
    std::vector<Function> pool32, pool64;
    // The count passed here must not exceed the pool's final size, or MakePe would look up callees
    // beyond the end of where.
    for (size_t i = 0; i < 6000; ++i) pool32.push_back(MakeFunction(r, 6000, kImportCount, false));
    for (size_t i = 0; i < 6000; ++i) pool64.push_back(MakeFunction(r, 6000, kImportCount, true));
    const size_t runtime = 300;

    std::vector<std::string> products;
    for (int i = 0; i < 8; ++i) products.push_back(words[r.Below(words.size())] + std::to_string(i));
    const char* const kMedia[] = {"jpg", "png", "zip", "cab"};

    // Shares: code 45 %, documentation 23 %, media 29 %, small files 3 %.
    const uint64_t codeQuota = total * 45 / 100, docQuota = total * 23 / 100,
                   mediaQuota = total * 29 / 100, smallQuota = total - codeQuota - docQuota - mediaQuota;
    uint64_t code = 0, doc = 0, media = 0, small = 0;
    size_t files = 0, copies = 0;
    Bytes licence = Prose(r, words, 18000);
    const Bytes logo = Media(r, "png", 150000);
    const Bytes css = Prose(r, words, 6000);
    Bytes runtimeDll;  // copied byte for byte into several products
    std::vector<std::string> keys;
    for (int i = 0; i < 40; ++i) keys.push_back(words[r.Below(words.size())]);

    // Visits the products in turn until all four quotas are reached. Each kind is tested on its
    // own, and one that is full is skipped while others go on; a quota can be overshot by the
    // files that fill it.
    for (size_t p = 0; code < codeQuota || doc < docQuota || media < mediaQuota || small < smallQuota;
         p = (p + 1) % products.size()) {
        const fs::path dir = root / products[p];
        const bool x64 = p % 2 == 1;
        // The licence on disk marks a product as visited. The totals repeat only when OUTDIR
        // starts without these files, because otherwise they are neither written nor counted.
        if (!fs::exists(dir / "LICENSE.txt")) {
            WriteFile(dir / "LICENSE.txt", licence);
            WriteFile(dir / "media" / "logo.png", logo);
            WriteFile(dir / "doc" / "style" / "manual.css", css);
            doc += licence.size() + css.size();
            media += logo.size();
            files += 3;
            copies += 3;
        }
        if (code < codeQuota) {
            const std::vector<Function>& pool = x64 ? pool64 : pool32;
            std::vector<size_t> chosen;
            for (size_t i = 0; i < runtime; ++i) chosen.push_back(i);
            const size_t extra = r.LogSize(20, 2500);
            for (size_t i = 0; i < extra; ++i) chosen.push_back(runtime + r.Below(pool.size() - runtime));
            // Sorting lets unique drop all duplicates, which MakePe needs, and puts the runtime
            // functions 0 to 299 first in every image.
            std::sort(chosen.begin(), chosen.end());
            chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
            const bool dll = r.Below(4) != 0;
            const std::string name = words[r.Below(words.size())] + (dll ? ".dll" : ".exe");
            const Bytes image = MakePe(r, pool, chosen, words, x64, dll, r.LogSize(512, 200000));
            WriteFile(dir / "bin" / name, image);
            code += image.size();
            ++files;
            // Product 0 is 32-bit, so the first pass makes the library. The first 300 sorted ids
            // are exactly the runtime functions.
            if (runtimeDll.empty() && !x64) {
                runtimeDll = MakePe(r, pool32, std::vector<size_t>(chosen.begin(), chosen.begin() + runtime),
                                    words, false, true, 4096);
            }
            // Goes into each product once, x64 ones too, when the product is visited with code
            // still to write.
            if (!runtimeDll.empty() && !fs::exists(dir / "bin" / "vendorrt.dll")) {
                WriteFile(dir / "bin" / "vendorrt.dll", runtimeDll);
                code += runtimeDll.size();
                ++files;
                ++copies;
            }
        }
        if (doc < docQuota) {
            const std::string& topic = words[r.Skewed(words.size())];
            const std::string& subject = words[r.Below(words.size())];
            const std::string title = topic + " " + subject;
            const Bytes page = Html(r, words, title, r.LogSize(2000, 120000));
            // The running file count makes the name unique, since the words hold no digits.
            WriteFile(dir / "doc" / (words[r.Below(words.size())] + std::to_string(files) + ".html"), page);
            doc += page.size();
            ++files;
            if (r.Below(5) == 0) {
                const Bytes text = Prose(r, words, r.LogSize(1000, 300000));
                WriteFile(dir / "doc" / (words[r.Below(words.size())] + std::to_string(files) + ".txt"), text);
                doc += text.size();
                ++files;
            }
        }
        if (media < mediaQuota && r.Below(3) == 0) {
            const char* kind = kMedia[r.Below(4)];
            const Bytes m = Media(r, kind, r.LogSize(5000, 3000000));
            WriteFile(dir / "media" / (words[r.Below(words.size())] + std::to_string(files) + "." + kind), m);
            media += m.size();
            ++files;
        }
        if (small < smallQuota) {
            for (int i = 0; i < 4; ++i) {
                const Bytes s = Settings(r, words, keys, 20 + r.Below(200));
                WriteFile(dir / "lang" / (words[r.Below(300)] + std::to_string(files) + ".ini"), s);
                small += s.size();
                ++files;
            }
        }
    }
    std::printf("%zu files (%zu byte-identical copies), %llu bytes (code %llu, documentation %llu, "
                "media %llu, small %llu)\n",
                files, copies, static_cast<unsigned long long>(bench::BytesWritten()),
                static_cast<unsigned long long>(code), static_cast<unsigned long long>(doc),
                static_cast<unsigned long long>(media), static_cast<unsigned long long>(small));
    return 0;
}
