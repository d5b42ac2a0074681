// The execution level in an application manifest: the level attribute of
// its requestedExecutionLevel element, read with an XML parser (pugixml) and
// replaced as text, so that the rest of the manifest stays byte for byte as
// it was, where the parse of the result shows the edit in the real attribute.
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

// What the manifest's requestedExecutionLevel element asks for: its level
// and uiAccess attributes as written, empty where they are missing.
struct ManifestRequest {
    bool requested = false;  // the element is there
    std::string level;
    std::string uiAccess;
};

// Parses the manifest (comments, other attributes' values and CDATA are no
// element); fails on a manifest that is not well-formed or not an assembly.
bool ReadManifestRequest(const std::string& manifest, ManifestRequest* request,
                         std::string* error);

// Whether this build parses manifests as XML. The mingw builds have no XML
// parser: they scan the text, and refuse (as not read) a manifest where a
// scan could be misled: a comment, CDATA, a second element or a second
// attribute name inside it.
bool ManifestsParsedAsXml();

// The value of the level attribute; empty when the manifest requests none
// or cannot be read.
std::string ReadExecutionLevel(const std::string& manifest);

// A whole manifest for an image that has none: the level, and the Windows
// versions from Vista to 11 declared as supported.
std::string DefaultManifest(ExecutionLevel level);

}  // namespace sfx::pack
