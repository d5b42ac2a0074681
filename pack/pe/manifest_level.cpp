#include "pack/pe/manifest_level.h"

#include <cstring>

namespace sfx::pack {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '_' || c == '-' || c == '.' || c == ':';
}

// The start of the tag <[prefix:]localName ...>, and the end just behind
// its '>'; npos when there is none.
size_t FindElement(const std::string& xml, const std::string& localName, size_t* tagEnd) {
    for (size_t at = xml.find(localName); at != std::string::npos;
         at = xml.find(localName, at + 1)) {
        const size_t after = at + localName.size();
        if (after < xml.size() && IsNameChar(xml[after])) continue;
        size_t start = at;
        while (start > 0 && IsNameChar(xml[start - 1]) && xml[start - 1] != ':') --start;
        if (start > 0 && xml[start - 1] == ':') {
            --start;
            while (start > 0 && IsNameChar(xml[start - 1])) --start;
        }
        if (start == 0 || xml[start - 1] != '<') continue;
        const size_t close = xml.find('>', after);
        if (close == std::string::npos) return std::string::npos;
        *tagEnd = close + 1;
        return start - 1;
    }
    return std::string::npos;
}

// The value of attribute name inside the tag [tag, tagEnd): where it starts
// and its length.
bool FindAttribute(const std::string& xml, size_t tag, size_t tagEnd, const char* name,
                   size_t* value, size_t* length) {
    const size_t nameLength = std::strlen(name);
    for (size_t at = tag + 1; at + nameLength < tagEnd; ++at) {
        if (!IsSpace(xml[at - 1]) || xml.compare(at, nameLength, name) != 0) continue;
        size_t p = at + nameLength;
        while (p < tagEnd && IsSpace(xml[p])) ++p;
        if (p >= tagEnd || xml[p] != '=') continue;
        ++p;
        while (p < tagEnd && IsSpace(xml[p])) ++p;
        if (p >= tagEnd || (xml[p] != '"' && xml[p] != '\'')) return false;
        const size_t end = xml.find(xml[p], p + 1);
        if (end == std::string::npos || end >= tagEnd) return false;
        *value = p + 1;
        *length = end - p - 1;
        return true;
    }
    return false;
}

const char kTrustInfo[] =
    "<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\"><security><requestedPrivileges>"
    "<requestedExecutionLevel level=\"%LEVEL%\" uiAccess=\"false\"/>"
    "</requestedPrivileges></security></trustInfo>";

std::string TrustInfo(ExecutionLevel level) {
    std::string text = kTrustInfo;
    text.replace(text.find("%LEVEL%"), 7, ManifestLevelName(level));
    return text;
}

}  // namespace

bool ParseExecutionLevel(const std::string& text, ExecutionLevel* level) {
    const struct {
        const char* name;
        ExecutionLevel level;
    } names[] = {{"as-invoker", ExecutionLevel::AsInvoker},
                 {"highest-available", ExecutionLevel::HighestAvailable},
                 {"require-administrator", ExecutionLevel::RequireAdministrator}};
    for (const auto& n : names) {
        if (text == n.name) {
            *level = n.level;
            return true;
        }
    }
    return false;
}

const char* ManifestLevelName(ExecutionLevel level) {
    switch (level) {
        case ExecutionLevel::AsInvoker: return "asInvoker";
        case ExecutionLevel::HighestAvailable: return "highestAvailable";
        case ExecutionLevel::RequireAdministrator: return "requireAdministrator";
    }
    return "asInvoker";
}

bool SetExecutionLevel(const std::string& manifest, ExecutionLevel level, std::string* out,
                       std::string* error) {
    const std::string name = ManifestLevelName(level);
    size_t tagEnd = 0;
    const size_t tag = FindElement(manifest, "requestedExecutionLevel", &tagEnd);
    if (tag != std::string::npos) {
        size_t value = 0;
        size_t length = 0;
        *out = manifest;
        if (FindAttribute(manifest, tag, tagEnd, "level", &value, &length)) {
            out->replace(value, length, name);
        } else {
            const size_t nameEnd = manifest.find("requestedExecutionLevel", tag) +
                                   std::strlen("requestedExecutionLevel");
            out->insert(nameEnd, " level=\"" + name + "\"");
        }
        return true;
    }
    // The end tag of the assembly, </assembly> or </prefix:assembly>.
    const size_t close = manifest.rfind("assembly>");
    size_t end = close;
    while (end != std::string::npos && end > 0 && IsNameChar(manifest[end - 1])) --end;
    if (close == std::string::npos || end < 2 || manifest.compare(end - 2, 2, "</") != 0) {
        *error = "the stub's application manifest does not end its <assembly> element";
        return false;
    }
    end -= 2;
    *out = manifest;
    out->insert(end, TrustInfo(level));
    return true;
}

std::string ReadExecutionLevel(const std::string& manifest) {
    size_t tagEnd = 0;
    const size_t tag = FindElement(manifest, "requestedExecutionLevel", &tagEnd);
    size_t value = 0;
    size_t length = 0;
    if (tag == std::string::npos || !FindAttribute(manifest, tag, tagEnd, "level", &value, &length)) {
        return std::string();
    }
    return manifest.substr(value, length);
}

std::string DefaultManifest(ExecutionLevel level) {
    return std::string(
               "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
               "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">"
               "<compatibility xmlns=\"urn:schemas-microsoft-com:compatibility.v1\"><application>"
               "<supportedOS Id=\"{e2011457-1546-43c5-a5fe-008deee3d3f0}\"/>"
               "<supportedOS Id=\"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}\"/>"
               "<supportedOS Id=\"{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}\"/>"
               "<supportedOS Id=\"{1f676c76-80e1-4239-95bb-83d0f6d0da78}\"/>"
               "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"
               "</application></compatibility>") +
           TrustInfo(level) + "</assembly>\r\n";
}

}  // namespace sfx::pack
