// Acting on the files from the Linux side of Wine, as another process of the
// same user could on Windows: Wine cannot refuse what Linux does, so these
// replay swaps that Windows itself would refuse or that come too late.
#pragma once

#include <string>

namespace sfx::test {

// The Unix path of a Windows path, from Wine's own export; empty when there
// is none.
std::string UnixPathOf(const std::string& windowsPath);

// Starts a Unix program (Wine starts ELF files as they are). Wine gives no
// handle to wait on for it: the caller polls for its result.
bool RunUnix(std::string commandLine);

// Renames from Linux (mv) and waits until from is gone; false when it stays.
bool RenameFromLinux(const std::string& from, const std::string& to);

// Puts a symbolic link at link (a Windows path) to target (a Windows path)
// from Linux and waits until it shows; false when it does not.
bool LinkFromLinux(const std::string& target, const std::string& link);

}  // namespace sfx::test
