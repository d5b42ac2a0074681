// The language of the stub's texts. An installer that carries its texts in
// several languages lists them (format/language_order.h); the stub then picks
// the one for the user's UI language itself and loads its strings and
// dialogs in that language explicitly, so that the first language listed is
// the fallback on every system. An installer without the list (the stub as
// built, in Dutch) loads them as Windows finds them.
#pragma once

#include <windows.h>

namespace sfx {

// The language to load texts in, for the user's UI language; 0 when the
// installer lists no languages.
WORD ChooseTextLanguage(HINSTANCE instance);

// Loads string id as LoadStringA does: converted to the ANSI code page,
// at most size - 1 bytes (cut at a character's end) and a terminator; returns
// the length, or 0 with an empty buffer when there is no such string. With
// language 0, or when the string is missing in that language, LoadStringA
// itself loads it.
int LoadStubString(HINSTANCE instance, WORD language, UINT id, char* buffer, int size);

// Dialog id's template in language; null for language 0 or when that
// language has no such dialog, and the caller then creates the dialog from
// its id as before.
LPCDLGTEMPLATEA FindStubDialog(HINSTANCE instance, WORD language, int id);

}  // namespace sfx
