/*
 * Builds a VERSIONINFO resource as nested blocks and reads one back, and converts version numbers
 * to and from dotted text. Writing appends to one byte vector: a Block writes its header when it
 * is made and its length when it goes out of scope, so the C++ scopes in VersionInfoResource are
 * the nesting of the blocks. Reading goes through ReadNode, which checks a block against the end
 * of its parent, and ForEachChild, which steps over siblings. Both sides align to offsets in the
 * vector, so the resource has to begin at offset 0.
 */
#include "pack/pe/version_info.h"

#include <algorithm>
#include <cstdio>

#include "format/le32.h"
#include "format/le_append.h"
#include "pack/text/utf16.h"

namespace sfx::pack {

namespace {

constexpr uint32_t kFixedSignature = 0xFEEF04BDu;
constexpr size_t kFixedSize = 52;

std::u16string Units(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

void Pad4(std::vector<uint8_t>* out) {
    while (out->size() % 4 != 0) out->push_back(0);
}

// One block of the tree: wLength, wValueLength, wType, szKey, the value,
// then the children, each on a 4-byte boundary. wLength counts no padding
// behind the block.
class Block {
public:
    // The length is not known yet, so a zero holds its place. start_ is an index because the
    // vector may move its storage as it grows.
    Block(std::vector<uint8_t>* out, const std::string& key, uint16_t valueLength, bool text)
        : out_(out), start_(out->size()) {
        AppendLE16(out, 0);
        AppendLE16(out, valueLength);
        AppendLE16(out, text ? 1 : 0);
        AppendUtf16z(out, Units(key));
        Pad4(out);
    }
    // Runs after the destructors of blocks declared later in the same or an inner scope, so the
    // length takes in the children and the padding between them.
    ~Block() { WriteLE16(out_->data() + start_, static_cast<uint16_t>(out_->size() - start_)); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

private:
    std::vector<uint8_t>* out_;
    size_t start_;
};

uint32_t High(const VersionNumber& v) { return (uint32_t{v.part[0]} << 16) | v.part[1]; }
uint32_t Low(const VersionNumber& v) { return (uint32_t{v.part[2]} << 16) | v.part[3]; }

std::string TableKey(uint16_t language, uint16_t codePage) {
    char key[9];
    std::snprintf(key, sizeof(key), "%04X%04X", language, codePage);
    return key;
}

// A read-only view of one block.
struct Node {
    size_t start = 0;
    size_t end = 0;       // start + wLength
    uint16_t valueLength = 0;
    uint16_t type = 0;
    std::u16string key;
    size_t value = 0;     // where the value starts
    size_t children = 0;  // where the first child starts
};

bool ReadNode(const std::vector<uint8_t>& d, size_t at, size_t limit, Node* node) {
    if (at + 6 > limit) return false;
    node->start = at;
    const size_t length = ReadLE16(d.data() + at);
    // The minimum of 6 also makes ForEachChild advance at each step, so a zero length cannot keep
    // it looping.
    if (length < 6 || at + length > limit) return false;
    node->end = at + length;
    node->valueLength = ReadLE16(d.data() + at + 2);
    node->type = ReadLE16(d.data() + at + 4);
    node->key.clear();
    size_t p = at + 6;
    for (;; p += 2) {
        if (p + 2 > node->end) return false;
        const uint16_t c = ReadLE16(d.data() + p);
        if (c == 0) break;
        node->key.push_back(static_cast<char16_t>(c));
    }
    // Past the terminator, then up to a multiple of 4: VS_VERSION_INFO at offset 0 has its
    // terminator at 36, so its value starts at 40.
    p = (p + 2 + 3) / 4 * 4;
    node->value = p;
    // Text values count in 16-bit units, others in bytes. A count that is too large is cut at the
    // block's end, where ForEachChild then finds no children.
    const size_t valueBytes = node->type == 1 ? size_t{node->valueLength} * 2 : node->valueLength;
    node->children = (std::min(p + valueBytes, node->end) + 3) / 4 * 4;
    return node->value <= node->end;
}

template <typename Visit>
void ForEachChild(const std::vector<uint8_t>& d, const Node& parent, Visit visit) {
    size_t at = parent.children;
    Node child;
    while (at < parent.end && ReadNode(d, at, parent.end, &child)) {
        visit(child);
        at = (child.end + 3) / 4 * 4;
    }
}

}  // namespace

bool ParseVersionNumber(const std::string& text, VersionNumber* version, std::string* error) {
    *version = VersionNumber();
    size_t parts = 0;
    size_t i = 0;
    while (true) {
        uint32_t value = 0;
        size_t digits = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
            value = value * 10 + static_cast<uint32_t>(text[i] - '0');
            // Checked after each digit, so value never passes 655359 and cannot wrap however many
            // digits follow.
            if (value > 65535) {
                *error = "each of its numbers must be 0 to 65535";
                return false;
            }
        }
        // No digits means empty text, a doubled dot or a trailing one; four parts already stored
        // means this is a fifth number.
        if (digits == 0 || parts == 4) break;
        version->part[parts++] = static_cast<uint16_t>(value);
        // The numbers not given are zero.
        if (i == text.size()) return true;
        if (text[i] != '.') break;
        ++i;
    }
    *error = "it must be one to four numbers joined by dots, such as 2, 1.2, 1.2.3 or 1.2.3.4";
    return false;
}

std::string FormatVersionNumber(const VersionNumber& v) {
    return std::to_string(v.part[0]) + "." + std::to_string(v.part[1]) + "." +
           std::to_string(v.part[2]) + "." + std::to_string(v.part[3]);
}

std::vector<uint8_t> VersionInfoResource(const VersionInfo& info) {
    std::vector<uint8_t> out;
    {
        // The enclosing braces destroy root before the return, so its length is in place when out
        // is handed back.
        Block root(&out, "VS_VERSION_INFO", kFixedSize, false);
        AppendLE32(&out, kFixedSignature);
        AppendLE32(&out, 0x00010000u);  // structure version 1.0
        AppendLE32(&out, High(info.fileVersion));
        AppendLE32(&out, Low(info.fileVersion));
        AppendLE32(&out, High(info.productVersion));
        AppendLE32(&out, Low(info.productVersion));
        AppendLE32(&out, 0x3F);        // FileFlagsMask
        AppendLE32(&out, 0);           // FileFlags
        AppendLE32(&out, 0x00040004u); // VOS_NT_WINDOWS32
        AppendLE32(&out, 1);           // VFT_APP
        AppendLE32(&out, 0);           // FileSubtype
        AppendLE32(&out, 0);           // FileDate
        AppendLE32(&out, 0);
        {
            Pad4(&out);
            Block fileInfo(&out, "StringFileInfo", 0, true);
            Block table(&out, TableKey(info.language, info.codePage), 0, true);
            for (const auto& s : info.strings) {
                // The padding goes in before a block, so it counts in the table's length but not
                // in that of the entry before it.
                Pad4(&out);
                // The count is in 16-bit units and includes the terminator: the value 1.0 counts
                // 4.
                Block entry(&out, s.first, static_cast<uint16_t>(s.second.size() + 1), true);
                AppendUtf16z(&out, s.second);
            }
        }
        Pad4(&out);
        Block varInfo(&out, "VarFileInfo", 0, true);
        Block translation(&out, "Translation", 4, false);
        AppendLE16(&out, info.language);
        AppendLE16(&out, info.codePage);
    }
    return out;
}

// language and codePage stay zero here; a caller that writes the result back has to set them.
bool ParseVersionInfo(const std::vector<uint8_t>& d, VersionInfo* info) {
    *info = VersionInfo();
    Node root;
    if (!ReadNode(d, 0, d.size(), &root) || root.key != Units("VS_VERSION_INFO") ||
        root.valueLength < kFixedSize || root.value + kFixedSize > root.end ||
        ReadLE32u(d.data() + root.value) != kFixedSignature) {
        return false;
    }
    const uint8_t* fixed = d.data() + root.value;
    const uint32_t words[4] = {ReadLE32u(fixed + 8), ReadLE32u(fixed + 12), ReadLE32u(fixed + 16),
                               ReadLE32u(fixed + 20)};
    for (int i = 0; i < 2; ++i) {
        VersionNumber& v = i == 0 ? info->fileVersion : info->productVersion;
        v.part[0] = static_cast<uint16_t>(words[2 * i] >> 16);
        v.part[1] = static_cast<uint16_t>(words[2 * i]);
        v.part[2] = static_cast<uint16_t>(words[2 * i + 1] >> 16);
        v.part[3] = static_cast<uint16_t>(words[2 * i + 1]);
    }
    bool haveTable = false;
    ForEachChild(d, root, [&](const Node& block) {
        if (block.key != Units("StringFileInfo")) return;
        ForEachChild(d, block, [&](const Node& table) {
            // The flag lives outside both walks, so the tables of a second StringFileInfo are
            // skipped too.
            if (haveTable) return;
            haveTable = true;
            ForEachChild(d, table, [&](const Node& entry) {
                std::u16string value;
                // Reads up to a terminator or the entry's end and leaves valueLength aside, so a
                // wrong count there does not cut the value.
                for (size_t p = entry.value; p + 2 <= entry.end; p += 2) {
                    const uint16_t c = ReadLE16(d.data() + p);
                    if (c == 0) break;
                    value.push_back(static_cast<char16_t>(c));
                }
                info->strings.emplace_back(Utf16ToUtf8(entry.key), value);
            });
        });
    });
    return true;
}

}  // namespace sfx::pack
