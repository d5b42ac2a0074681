#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

Run from anywhere: python3 fuzz/make-seeds.py. The output is deterministic,
so running it again changes nothing; the seeds are committed.
"""
import os
import lzma
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = [0x5A, 0x3C, 0x96, 0x0F, 0xE1, 0x7B, 0x2D, 0xB4]


def scramble(data):
    out = bytearray()
    for i, b in enumerate(data):
        k = i % 8
        r = 7 - k
        v = b ^ TABLE[k]
        v = ((v << r) | (v >> (8 - r))) & 0xFF if r else v
        out.append(v ^ TABLE[r])
    return bytes(out)


def raw_deflate(data):
    c = zlib.compressobj(6, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


def zip_archive(members, comment=b""):
    """members: (name, data, method, central_flags, local_flags, attributes)"""
    out = bytearray()
    central = bytearray()
    for name, data, method, cflags, lflags, attributes in members:
        payload = raw_deflate(data) if method == 8 else data
        crc = zlib.crc32(data)
        offset = len(out)
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, lflags, method, 0x7000, 0x52CF,
                           crc, len(payload), len(data), len(name), 0)
        out += name + payload
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, cflags, method, 0x7000,
                               0x52CF, crc, len(payload), len(data), len(name), 0, 0, 0, 0,
                               attributes, offset)
        central += name
    directory = len(out)
    out += central
    out += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(members), len(members), len(central),
                       directory, len(comment))
    return bytes(out + comment)


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def zip_seeds():
    text = b"Het installatieprogramma pakt de bestanden uit.\r\n" * 40
    mixed = bytes((i * 7919 + (i >> 5)) & 0xFF for i in range(6000)) + text
    write("zip_reader", "deflated.zip", zip_archive([(b"setup.exe", mixed, 8, 0, 2, 0x20)]))
    write("zip_reader", "stored.zip", zip_archive([(b"readme.txt", text, 0, 0, 2, 0x21)]))
    write("zip_reader", "two-members.zip", zip_archive([(b"a.dll", mixed, 8, 0, 0, 0x20),
                                                        (b"b.txt", b"tweede", 0, 0, 0, 0x00)]))
    write("zip_reader", "empty-directory.zip", zip_archive([]))
    write("zip_reader", "empty-member.zip", zip_archive([(b"leeg.txt", b"", 0, 0, 2, 0x20)]))
    write("zip_reader", "comment.zip", zip_archive([(b"a.txt", b"inhoud", 8, 0, 2, 0x20)],
                                                   comment=b"commentaar"))
    write("zip_reader", "encrypted.zip", zip_archive([(b"geheim.txt", text, 8, 1, 1, 0x20)]))


def config_block(password=b"", setup=b"", title=b"", prefix=b"", records=1, chunks=1,
                 size=404, version=6):
    def field(value, length):
        return scramble(value.ljust(length, b"\0")[:length])
    block = struct.pack("<iiiiiii", size, version, 40960, records, 50000, chunks, 0)
    block += field(password, 40) + field(setup, 128) + field(title, 80) + field(prefix, 128)
    assert len(block) == 404
    return block + b"sfxpack format 6\0\0"


def config_seeds():
    write("config_block", "empty.bin", config_block())
    write("config_block", "full.bin", config_block(b"geheim", b"setup.exe -s", b"Voorbeeld 1.0",
                                                   b"Voorbeeld\\", records=3, chunks=7))
    write("config_block", "old-version.bin", config_block(version=5))
    write("config_block", "all-ones.bin", b"\xff" * 422)


def record(name, data, date_time=0x7000_52CF):
    return struct.pack("<i", len(name)) + scramble(name) + struct.pack("<Ii", date_time, len(data)) + data


def record_seeds():
    # The first byte is the path prefix's length (modulo 16) for the path split.
    write("payload_record", "one.bin",
          b"\x0a" + record(b"Voorbeeld\\setup.exe", b"PK\x05\x06" + b"\0" * 18))
    write("payload_record", "longest-name.bin", b"\x00" + record(b"n" * 260, b"x"))
    write("payload_record", "two.bin", b"\x00" + record(b"a.txt", b"aaaa") + record(b"sub\\b.txt", b"bb"))
    write("payload_record", "zero-length.bin", b"\x00" + struct.pack("<i", 0))
    write("payload_record", "short.bin", b"\x00" + record(b"kort.txt", b"")[:10])
    write("payload_record", "escape.bin", b"\x04" + record(b"APP\\..\\boos.txt", b"x"))


# The fuzz harness's stub image is this long; it puts the payload behind it.
STUB_SIZE = 0x600


def installer(files, prefix=b"", setup=b"", password=b""):
    """files: (record name, member name, data, method). A block of 404 bytes,
    then the records, as the installer fuzz target reads its input."""
    payload = b""
    chunks = 0
    for name, member, data, method in files:
        archive = zip_archive([(member, data, method, 0, 2, 0x20)])
        payload += record(name, archive)
        chunks += (len(archive) + 8191) // 8192
    block = config_block(password, setup, b"Voorbeeld", prefix, records=len(files), chunks=chunks)
    block = block[:404]
    block = block[:16] + struct.pack("<i", STUB_SIZE + len(payload)) + block[20:]
    return block + payload


def installer_seeds():
    text = b"Het installatieprogramma pakt de bestanden uit.\r\n" * 40
    mixed = bytes((i * 7919 + (i >> 5)) & 0xFF for i in range(6000)) + text
    write("installer_reader", "two-records.bin",
          installer([(b"C:\\SRC\\setup.exe", b"setup.exe", mixed, 8),
                     (b"C:\\SRC\\DOC\\readme.txt", b"readme.txt", text, 0)],
                    prefix=b"C:\\SRC\\", setup=b"setup.exe"))
    write("installer_reader", "one-record.bin",
          installer([(b"a.txt", b"a.txt", b"inhoud", 8)], password=b"geheim"))
    write("installer_reader", "other-member-name.bin",
          installer([(b"X\\b.txt", b"anders.txt", text, 8)], prefix=b"X\\"))


def lzma2_raw(data, x86, dictionary_byte, preset=6):
    """Raw LZMA2 (after the x86 filter when asked), as the packer writes it."""
    size = (2 | (dictionary_byte & 1)) << (dictionary_byte // 2 + 11)
    filters = [{"id": lzma.FILTER_X86}] if x86 else []
    filters.append({"id": lzma.FILTER_LZMA2, "preset": preset, "dict_size": size})
    return lzma.compress(data, format=lzma.FORMAT_RAW, filters=filters)


def solid_installer(files, prefix=b"", setup=b""):
    """files: (name, data, stream), the content of stream 0 first; a later
    file with the bytes of an earlier one in its stream is stored once. A
    block of 404 bytes (FormatVersion 7), then the solid payload."""
    streams = [b"", b""]
    entries = b""
    names = b""
    chunks = 0
    seen = {}
    for index, (name, data, stream) in enumerate(files):
        original = seen.get((stream, data), 0xFFFFFFFF) if data else 0xFFFFFFFF
        if original == 0xFFFFFFFF:
            seen[(stream, data)] = index
            streams[stream] += data
        entries += struct.pack("<QIIIIHBB", len(data), zlib.crc32(data), 0x7000_52CF, original,
                               len(names), len(name), stream, 0x20)
        names += scramble(name)
        chunks += max(1, (len(data) + 8191) // 8192)
    packed = [lzma2_raw(streams[0], True, 0) if streams[0] else b"",
              lzma2_raw(streams[1], False, 0) if streams[1] else b""]
    head = struct.pack("<II", len(files), len(names))
    for stream in (0, 1):
        head += struct.pack("<BBHQQ", 1 if stream == 0 else 0, 0, 0, len(packed[stream]),
                            len(streams[stream]))
    crc = zlib.crc32(head + entries + names)
    payload = b"SFXS" + struct.pack("<I", crc) + head + entries + names + packed[0] + packed[1]
    block = config_block(b"", setup, b"Voorbeeld", prefix, records=len(files), chunks=chunks,
                         version=7)[:404]
    block = block[:16] + struct.pack("<i", STUB_SIZE + len(payload)) + block[20:]
    return block + payload


def solid_installer_seeds():
    text = b"Het installatieprogramma pakt de bestanden uit.\r\n" * 40
    code = b"".join(b"\x55\x89\xe5\xe8" + struct.pack("<i", -(i * 37 % 4000)) + b"\x5d\xc3"
                    for i in range(300))
    write("installer_reader", "solid-two-streams.bin",
          solid_installer([(b"C:\\SRC\\setup.exe", code, 0),
                           (b"C:\\SRC\\DOC\\readme.txt", text, 1),
                           (b"C:\\SRC\\DOC\\copy.txt", text, 1),
                           (b"C:\\SRC\\leeg.txt", b"", 1)],
                          prefix=b"C:\\SRC\\", setup=b"setup.exe"))
    write("installer_reader", "solid-one-file.bin", solid_installer([(b"a.txt", b"inhoud", 1)]))


def lzma_seeds():
    # Head: flags (bit 0 x86, bit 1 round trip), dictionary byte, piece, cap.
    text = b"Het installatieprogramma pakt de bestanden uit.\r\n" * 200
    noise = bytes((i * 2654435761 >> 13) & 0xFF for i in range(3000))
    code = b"".join(b"\x55\x89\xe5\xe8" + struct.pack("<i", -(i * 37 % 4000)) + b"\x83\xc4\x10\xe9"
                    + struct.pack("<i", i * 11 % 900) + b"\x5d\xc3" for i in range(600))
    for name, data, x86 in (("text", text, 0), ("noise", noise, 0), ("code", code, 1),
                            ("mixed", text[:3000] + noise + code[:5000] + text[:2000], 1)):
        write("lzma_decoder", name + ".bin", bytes([x86, 0, 7, 3]) + lzma2_raw(data, x86, 0))
        write("lzma_decoder", name + "-roundtrip.bin", bytes([x86 | 2 | 0x60, 2, 255, 40]) + data[:2000])
    write("lzma_decoder", "empty.bin", bytes([0, 0, 0, 0, 0]))
    write("lzma_decoder", "stored.bin", bytes([0, 0, 0, 0]) + lzma2_raw(noise[:100], 0, 0, 0))


def utf16z(text):
    return text.encode("utf-16-le") + b"\0\0"


def dialog_template(caption, controls):
    """A DIALOG template with a font; controls: (id, class atom, text or number)."""
    out = bytearray(struct.pack("<IIHhhhh", 0x80C800C4, 0, len(controls), 0, 0, 225, 72))
    out += b"\0\0" + utf16z("PROGRESS") + utf16z(caption) + struct.pack("<H", 8) + utf16z("MS Sans Serif")
    for control_id, atom, text in controls:
        while len(out) % 4:
            out += b"\0"
        out += struct.pack("<IIhhhhH", 0x50020000, 0, 39, 12, 169, 19, control_id)
        out += struct.pack("<HH", 0xFFFF, atom)
        out += struct.pack("<HH", 0xFFFF, text) if isinstance(text, int) else utf16z(text)
        out += b"\0\0"
    return bytes(out)


def text_resource_seeds():
    write("text_resources", "order.bin", struct.pack("<HHHH", 3, 0x0407, 0x0409, 0x0413))
    block = b""
    for i in range(16):
        text = "Kennwort %d" % i if i % 3 else ""
        block += struct.pack("<H", len(text)) + text.encode("utf-16-le")
    write("text_resources", "string-block.bin", block)
    write("text_resources", "dialog.bin",
          dialog_template("Korvane selbstentpackende EXE",
                          [(200, 0x82, "Geben Sie das Kennwort ein."), (0xFFFF, 0x82, 103),
                           (1, 0x80, "OK")]))


# The resource tree fuzz target reads its input as a resource section loaded
# at this RVA.
RESOURCE_RVA = 0x3000


def resource_directory(entries):
    """A directory of numbered entries: (id, OffsetToData)."""
    out = struct.pack("<IIHHHH", 0, 0, 0, 0, 0, len(entries))
    for ident, target in entries:
        out += struct.pack("<II", ident, target)
    return out


def resource_seeds():
    sub = 0x80000000
    # One resource: root -> type 16 -> name 1 -> language 0 -> data.
    root, names, languages, entry = 0, 24, 48, 72
    tree = (resource_directory([(16, sub | names)]) + resource_directory([(1, sub | languages)]) +
            resource_directory([(0, entry)]) +
            struct.pack("<IIII", RESOURCE_RVA + entry + 16, 4, 0, 0) + b"data")
    write("resource_tree", "one-resource.bin", tree)
    # n types share one name directory of n, which share one language
    # directory of n, which share one data entry: n^3 resources from a few
    # KiB unless a directory reached twice is refused.
    n = 400
    size = 16 + 8 * n
    names, languages, entry = size, 2 * size, 3 * size
    tree = (resource_directory([(i + 1, sub | names) for i in range(n)]) +
            resource_directory([(i + 1, sub | languages) for i in range(n)]) +
            resource_directory([(i, entry) for i in range(n)]) +
            struct.pack("<IIII", RESOURCE_RVA + entry + 16, 4, 0, 0) + b"data")
    write("resource_tree", "shared-directories.bin", tree)
    # An icon and the configuration block, as a stub holds them: root -> types
    # 3 and 1024; 1024 -> the name "MYRESOURCE" -> language 1033 -> data. The
    # target looks the block up on every input.
    icons, block, icon_languages, block_languages = 32, 56, 80, 104
    icon_entry, block_entry, name, icon_data, block_data = 128, 144, 160, 184, 188
    tree = (resource_directory([(3, sub | icons), (1024, sub | block)]) +
            resource_directory([(1, sub | icon_languages)]) +
            struct.pack("<IIHHHH", 0, 0, 0, 0, 1, 0) + struct.pack("<II", sub | name,
                                                                   sub | block_languages) +
            resource_directory([(0, icon_entry)]) + resource_directory([(1033, block_entry)]) +
            struct.pack("<IIII", RESOURCE_RVA + icon_data, 4, 0, 0) +
            struct.pack("<IIII", RESOURCE_RVA + block_data, 8, 1252, 0) +
            struct.pack("<H", 10) + "MYRESOURCE".encode("utf-16-le") + b"\0\0" + b"icon" +
            bytes(range(8)))
    write("resource_tree", "configuration-block.bin", tree)


def texts_file_seeds():
    write("texts_file", "vendor.txt",
          "\ufeff# vendor\r\ncaption = MyApp Setup\r\nconfirm_install = Install %s?\r\n"
          "[de]\nprogress_text = Bitte warten, MyApp wird entpackt\n"
          "cannot_create_file = Kann %s nicht anlegen (%d)\n".encode("utf-8"))


if __name__ == "__main__":
    resource_seeds()
    zip_seeds()
    config_seeds()
    record_seeds()
    installer_seeds()
    solid_installer_seeds()
    lzma_seeds()
    text_resource_seeds()
    texts_file_seeds()
