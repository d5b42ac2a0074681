/*
 * Pairs ZIP fixtures made by other programs with their one member, and turns a pair into the
 * archive's path or the bytes expected from it.
 */
#include "support/peer_archives.h"

#include "support/build_paths.h"
#include "support/files.h"

namespace sfx::test {

// The table is built at the first call and lives until the program ends, so references to its
// entries stay valid.
const std::vector<PeerArchive>& PeerArchives() {
    static const std::vector<PeerArchive> archives = {
        {"infozip-deflated.zip", "mixed.bin"}, {"infozip-stored.zip", "notes.txt"},
        {"infozip-streamed.zip", "notes.txt"}, {"python-deflated.zip", "mixed.bin"},
        {"python-stored.zip", "notes.txt"},    {"python-streamed.zip", "notes.txt"},
        {"python-empty.zip", "empty.txt"},     {"7z-deflated.zip", "mixed.bin"},
        {"7z-stored.zip", "notes.txt"},
    };
    return archives;
}

std::string PeerArchivePath(const PeerArchive& peer) {
    return SourcePath(std::string("tests/fixtures/zip/") + peer.archive);
}

std::string PeerMemberContent(const PeerArchive& peer) {
    // empty.txt was written from no bytes and has no file of its own.
    if (std::string(peer.member) == "empty.txt") return std::string();
    return ReadText(SourcePath(std::string("tests/fixtures/zip/") + peer.member));
}

}  // namespace sfx::test
