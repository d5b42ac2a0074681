/*
 * Turns .ico bytes into a list of images, and that list into the group resource that names them by
 * id; it also reads such a resource back. ParseIconFile walks the file's directory and lets
 * ImageHeader check each entry against the picture's own header, so later steps can rely on the
 * sizes. GroupIconResource only writes the listing: the caller has to store image i under firstId
 * + i for the ids to resolve.
 */
#include "pack/pe/icon_file.h"

#include <algorithm>
#include <cstring>

#include "format/le32.h"

namespace sfx::pack {

namespace {

constexpr size_t kHeaderSize = 6;
constexpr size_t kFileEntrySize = 16;
// Two bytes shorter than a file entry, because a 16-bit resource id takes the place of the 32-bit
// file offset at byte 12.
constexpr size_t kGroupEntrySize = 14;
constexpr size_t kMaxImages = 64;
const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// PNG stores its numbers big-endian, unlike the icon directory and DIB headers.
uint32_t ReadBE32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// The size the image's own header gives, and its bit count.
bool ImageHeader(IconImage* image, int* width, int* height, std::string* error) {
    const std::vector<uint8_t>& d = image->data;
    // 24 bytes cover the signature (8), the chunk length and type (4 + 4), and the width and
    // height (4 + 4) read below.
    if (d.size() >= 24 && std::memcmp(d.data(), kPngSignature, 8) == 0 &&
        std::memcmp(d.data() + 12, "IHDR", 4) == 0) {
        // Capping at 100000 keeps the unsigned sizes within int; a capped size still fails the
        // caller's comparison, as the directory cannot express more than 256.
        image->png = true;
        *width = static_cast<int>(std::min<uint32_t>(ReadBE32(d.data() + 16), 100000));
        *height = static_cast<int>(std::min<uint32_t>(ReadBE32(d.data() + 20), 100000));
        if (image->bitCount == 0) image->bitCount = 32;
        return true;
    }
    // A DIB starts with its header's own length, so this range serves as its signature.
    if (d.size() >= 40 && ReadLE32u(d.data()) >= 40 && ReadLE32u(d.data()) <= 124) {
        // A DIB's height counts the colour image and the mask below it.
        const auto w = static_cast<int32_t>(ReadLE32u(d.data() + 4));
        const auto h = static_cast<int32_t>(ReadLE32u(d.data() + 8));
        const uint16_t bits = ReadLE16(d.data() + 14);
        if (w <= 0 || w > 100000 || h <= 0 || h > 200000 || ReadLE16(d.data() + 12) != 1 ||
            (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32)) {
            *error = "a BMP image's header gives an impossible size or colour depth";
            return false;
        }
        *width = w;
        *height = h / 2;
        // A nonzero bit count from the directory is kept, even if the header gives another.
        if (image->bitCount == 0) image->bitCount = bits;
        return true;
    }
    *error = "an image is neither PNG nor BMP";
    return false;
}

}  // namespace

bool ParseIconFile(const std::vector<uint8_t>& bytes, std::vector<IconImage>* images,
                   std::string* error) {
    images->clear();
    if (bytes.size() < kHeaderSize || ReadLE16(bytes.data()) != 0 ||
        ReadLE16(bytes.data() + 2) != 1) {
        *error = "it does not begin as an icon file (0, 1: reserved word and type icon)";
        return false;
    }
    const size_t count = ReadLE16(bytes.data() + 4);
    if (count == 0 || count > kMaxImages) {
        *error = "it lists " + std::to_string(count) + " images; an icon holds 1 to " +
                 std::to_string(kMaxImages);
        return false;
    }
    if (bytes.size() < kHeaderSize + count * kFileEntrySize) {
        *error = "its directory of " + std::to_string(count) + " images is cut short";
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = bytes.data() + kHeaderSize + i * kFileEntrySize;
        IconImage image;
        // One byte cannot hold 256, so 0 stands for it.
        image.width = e[0] == 0 ? 256 : e[0];
        image.height = e[1] == 0 ? 256 : e[1];
        image.colorCount = e[2];
        image.planes = ReadLE16(e + 4) != 0 ? ReadLE16(e + 4) : 1;
        image.bitCount = ReadLE16(e + 6);
        const uint32_t size = ReadLE32u(e + 8);
        const uint32_t offset = ReadLE32u(e + 12);
        const std::string which = "image " + std::to_string(i + 1);
        // Subtracting after the offset test cannot wrap, while offset + size could in 32 bits.
        // With 1000 bytes, offset 900 and size 200, 200 > 100 is refused.
        if (size == 0 || offset > bytes.size() || size > bytes.size() - offset) {
            *error = which + " lies outside the file";
            return false;
        }
        image.data.assign(bytes.begin() + offset, bytes.begin() + offset + size);
        int width = 0;
        int height = 0;
        if (!ImageHeader(&image, &width, &height, error)) {
            *error = which + ": " + *error;
            return false;
        }
        if (width != image.width || height != image.height) {
            *error = which + " is " + std::to_string(width) + "x" + std::to_string(height) +
                     " pixels, but the directory says " + std::to_string(image.width) + "x" +
                     std::to_string(image.height);
            return false;
        }
        // If a later entry fails, the images accepted so far stay in the list, so it is complete
        // only when true is returned.
        images->push_back(std::move(image));
    }
    return true;
}

std::vector<uint8_t> GroupIconResource(const std::vector<IconImage>& images, uint16_t firstId) {
    // Zero filling supplies the reserved word and each entry's reserved byte, which are not
    // written below.
    std::vector<uint8_t> out(kHeaderSize + images.size() * kGroupEntrySize, 0);
    WriteLE16(out.data() + 2, 1);
    WriteLE16(out.data() + 4, static_cast<uint16_t>(images.size()));
    for (size_t i = 0; i < images.size(); ++i) {
        uint8_t* e = out.data() + kHeaderSize + i * kGroupEntrySize;
        const IconImage& image = images[i];
        e[0] = static_cast<uint8_t>(image.width == 256 ? 0 : image.width);
        e[1] = static_cast<uint8_t>(image.height == 256 ? 0 : image.height);
        e[2] = image.colorCount;
        WriteLE16(e + 4, image.planes);
        WriteLE16(e + 6, image.bitCount);
        WriteLE32(e + 8, static_cast<uint32_t>(image.data.size()));
        // With firstId 10 the third image gets id 12; firstId + i must fit 16 bits.
        WriteLE16(e + 12, static_cast<uint16_t>(firstId + i));
    }
    return out;
}

bool ParseGroupIcon(const std::vector<uint8_t>& resource, std::vector<GroupIconEntry>* entries) {
    entries->clear();
    if (resource.size() < kHeaderSize || ReadLE16(resource.data() + 2) != 1) return false;
    const size_t count = ReadLE16(resource.data() + 4);
    // Trailing bytes are accepted, and a count of 0 gives an empty list and true.
    if (resource.size() < kHeaderSize + count * kGroupEntrySize) return false;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* e = resource.data() + kHeaderSize + i * kGroupEntrySize;
        GroupIconEntry entry;
        entry.width = e[0] == 0 ? 256 : e[0];
        entry.height = e[1] == 0 ? 256 : e[1];
        entry.bitCount = ReadLE16(e + 6);
        entry.id = ReadLE16(e + 12);
        entries->push_back(entry);
    }
    return true;
}

}  // namespace sfx::pack
