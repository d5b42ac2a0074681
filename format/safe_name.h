// Names that must stay inside the directory they are extracted into.
#pragma once

namespace sfx {

// True when path, a relative path of one or more parts separated by
// backslashes (a trailing backslash allowed), cannot leave its directory:
// it holds no drive or colon, does not begin with a backslash or slash, has no
// ".." part (slashes count as separators too) and no control character.
// The empty path is safe. The test is byte-wise, which is conservative for
// double-byte code pages: no lead or trail byte equals any byte it looks for
// except the backslash, which it then treats as a separator too.
bool IsSafeRelativePath(const char* path);

}  // namespace sfx
