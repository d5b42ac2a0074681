// The execution level in an application manifest: the level attribute of
// its requestedExecutionLevel element, read and replaced as text so that the
// rest of the manifest stays byte for byte as it was.
#pragma once

#include <string>

namespace sfx::pack {

enum class ExecutionLevel { AsInvoker, HighestAvailable, RequireAdministrator };

// "as-invoker", "highest-available", "require-administrator".
bool ParseExecutionLevel(const std::string& text, ExecutionLevel* level);
// The manifest's spelling: "asInvoker", "highestAvailable", "requireAdministrator".
const char* ManifestLevelName(ExecutionLevel level);

// The manifest with the level set: the attribute's value replaced where the
// element has one, the attribute added where the element has none, and a
// trustInfo element added before the end of the assembly where there is no
// such element. Fails on a manifest that is not one.
bool SetExecutionLevel(const std::string& manifest, ExecutionLevel level, std::string* out,
                       std::string* error);

// The value of the level attribute; empty when the manifest requests none.
std::string ReadExecutionLevel(const std::string& manifest);

// A whole manifest for an image that has none: the level, and the Windows
// versions from Vista to 11 declared as supported.
std::string DefaultManifest(ExecutionLevel level);

}  // namespace sfx::pack
