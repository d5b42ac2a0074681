// The archives written by other programs (tests/fixtures/zip, see its
// README): each holds one member, which a reader must expand to exactly the
// bytes of the source file next to it. The native reader tests and the
// Windows expansion tests both run over this one table.
#pragma once

#include <string>
#include <vector>

namespace sfx::test {

struct PeerArchive {
    const char* archive;  // file name in tests/fixtures/zip
    const char* member;   // the one member's name
};

const std::vector<PeerArchive>& PeerArchives();

// The archive's path, and the bytes its member holds.
std::string PeerArchivePath(const PeerArchive& peer);
std::string PeerMemberContent(const PeerArchive& peer);

}  // namespace sfx::test
