#!/usr/bin/env python3
"""The stub's manifest stays well-formed XML with every execution level that
the packer may write in place of asInvoker, and the same length: the level
and its padding take the same bytes in each case.

usage: manifest_check.py res/sfxstub.manifest
"""
import sys
import xml.etree.ElementTree as ET

ASM3 = "{urn:schemas-microsoft-com:asm.v3}"
SLOT = b'level="asInvoker"           '
LEVELS = ["asInvoker", "highestAvailable", "requireAdministrator"]


def main(path):
    data = open(path, "rb").read()
    if data.count(SLOT) != 1:
        print("the padded asInvoker level must occur exactly once")
        return 1
    for level in LEVELS:
        filled = ('level="%s"' % level).encode().ljust(len(SLOT), b" ")
        if len(filled) != len(SLOT):
            print("%s does not fit the slot" % level)
            return 1
        variant = data.replace(SLOT, filled)
        root = ET.fromstring(variant)
        found = [e.get("level") for e in root.iter(ASM3 + "requestedExecutionLevel")]
        if found != [level]:
            print("%s: read back %s" % (level, found))
            return 1
    print("manifest: %d bytes, level slot at byte %d, %d bytes long" %
          (len(data), data.find(SLOT), len(SLOT)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
