#include "pack/pe/manifest_level.h"

#include <cstring>

#ifdef SFX_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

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

namespace {

// The edit of the level as text, so that the rest of the manifest stays byte
// for byte as it was: the value replaced, the attribute added behind the
// element's name, or a trustInfo element put before the assembly's end tag.
// Where it lands is checked by parsing the result (SetExecutionLevel).
bool EditLevel(const std::string& manifest, ExecutionLevel level, std::string* out,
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

}  // namespace

#ifdef SFX_HAVE_PUGIXML

namespace {

const char* LocalName(const char* name) {
    const char* colon = std::strrchr(name, ':');
    return colon != nullptr ? colon + 1 : name;
}

// The first requestedExecutionLevel element (any namespace prefix) of a
// well-formed manifest whose root is an assembly.
bool ParseManifest(const std::string& manifest, pugi::xml_document* doc, pugi::xml_node* element,
                   std::string* error) {
    const pugi::xml_parse_result parsed = doc->load_buffer(manifest.data(), manifest.size());
    if (!parsed) {
        *error = std::string("the application manifest is not well-formed XML (") +
                 parsed.description() + " at byte " + std::to_string(parsed.offset) + ")";
        return false;
    }
    if (std::strcmp(LocalName(doc->document_element().name()), "assembly") != 0) {
        *error = "the application manifest's root is not an assembly element";
        return false;
    }
    *element = doc->document_element().find_node([](pugi::xml_node n) {
        return n.type() == pugi::node_element &&
               std::strcmp(LocalName(n.name()), "requestedExecutionLevel") == 0;
    });
    return true;
}

}  // namespace

bool ReadManifestRequest(const std::string& manifest, ManifestRequest* request,
                         std::string* error) {
    *request = ManifestRequest();
    pugi::xml_document doc;
    pugi::xml_node element;
    if (!ParseManifest(manifest, &doc, &element, error)) return false;
    if (element) {
        request->requested = true;
        request->level = element.attribute("level").value();
        request->uiAccess = element.attribute("uiAccess").value();
    }
    return true;
}

bool ManifestsParsedAsXml() { return true; }

#else  // no XML parser in this build (the mingw builds of sfxpack.exe)

bool ManifestsParsedAsXml() { return false; }

namespace {

// How often an attribute's name stands in [from, to) behind a blank, where
// an attribute's name may stand (or inside another attribute's value).
size_t CountNames(const std::string& text, size_t from, size_t to, const char* name) {
    size_t count = 0;
    const size_t length = std::strlen(name);
    for (size_t at = text.find(name, from); at != std::string::npos && at + length <= to;
         at = text.find(name, at + 1)) {
        if (at > 0 && IsSpace(text[at - 1])) ++count;
    }
    return count;
}

// How often the name stands anywhere but in an end tag.
size_t CountOpening(const std::string& text, const char* name) {
    size_t count = 0;
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
        size_t start = at;
        while (start > 0 && IsNameChar(text[start - 1])) --start;
        if (start >= 2 && text.compare(start - 2, 2, "</") == 0) continue;
        ++count;
    }
    return count;
}

// Without a parser the text scan is trusted only where nothing can mislead
// it: no comment, CDATA section or document type, one requestedExecutionLevel
// tag, and inside it each of the two attributes' names at most once (a
// second "level" would stand in another attribute's value). Anything else is
// refused rather than read or edited in the wrong place.
bool ScanManifest(const std::string& manifest, ManifestRequest* request, std::string* error) {
    *request = ManifestRequest();
    static const char kCannot[] =
        "this build of sfxpack has no XML parser and cannot read this application manifest "
        "unambiguously (";
    if (manifest.find("<!") != std::string::npos) {
        *error = std::string(kCannot) + "it holds a comment, CDATA or a document type)";
        return false;
    }
    size_t tagEnd = 0;
    const size_t tag = FindElement(manifest, "requestedExecutionLevel", &tagEnd);
    if (CountOpening(manifest, "requestedExecutionLevel") > (tag == std::string::npos ? 0 : 1)) {
        *error = std::string(kCannot) + "requestedExecutionLevel appears more than once)";
        return false;
    }
    if (tag == std::string::npos) return true;
    if (CountNames(manifest, tag, tagEnd, "level") > 1 ||
        CountNames(manifest, tag, tagEnd, "uiAccess") > 1) {
        *error = std::string(kCannot) + "its requestedExecutionLevel element names an attribute twice)";
        return false;
    }
    request->requested = true;
    size_t value = 0;
    size_t length = 0;
    if (FindAttribute(manifest, tag, tagEnd, "level", &value, &length)) {
        request->level = manifest.substr(value, length);
    }
    if (FindAttribute(manifest, tag, tagEnd, "uiAccess", &value, &length)) {
        request->uiAccess = manifest.substr(value, length);
    }
    return true;
}

}  // namespace

bool ReadManifestRequest(const std::string& manifest, ManifestRequest* request,
                         std::string* error) {
    return ScanManifest(manifest, request, error);
}

#endif

bool SetExecutionLevel(const std::string& manifest, ExecutionLevel level, std::string* out,
                       std::string* error) {
    ManifestRequest before;
    if (!ReadManifestRequest(manifest, &before, error)) return false;
    if (!EditLevel(manifest, level, out, error)) return false;
    // The text edit stands only where the parse of its result shows it in
    // the real attribute, with nothing else changed that the parse sees.
    ManifestRequest after;
    std::string why;
    if (!ReadManifestRequest(*out, &after, &why) || after.level != ManifestLevelName(level) ||
        after.uiAccess != (before.requested ? before.uiAccess : "false")) {
        *error = "the level cannot be set in this application manifest without rewriting it (its "
                 "requestedExecutionLevel element is written in a form the packer does not edit)";
        return false;
    }
    return true;
}

std::string ReadExecutionLevel(const std::string& manifest) {
    ManifestRequest request;
    std::string error;
    return ReadManifestRequest(manifest, &request, &error) ? request.level : std::string();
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
