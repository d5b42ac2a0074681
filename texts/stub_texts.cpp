/*
 * Holds the stub's wording in five languages and guards changes to it. A key's value links the
 * tables: it indexes kKeys, the texts of each Language and those of a TextSet alike. BuiltInTexts
 * copies one language into a TextSet; a replacement is first compared with the original by
 * CheckReplacement and then stored by ReplaceText, which does no checks itself. The comparison
 * matters because many of these texts serve as format patterns, where a wrong conversion would
 * make the formatting function read arguments that do not match.
 */
#include "texts/stub_texts.h"

namespace sfx::texts {

namespace {

// InfoOf indexes this table by the key's value, so the rows must stay in TextKey's order; a row
// out of place would give one key another's name and string id. The fourth column is true also for
// texts without a conversion, such as wrong_password: they too are passed as patterns, and a stray
// % in them would be read as one. Id 0 marks the three texts that live in a dialog only.
const KeyInfo kKeys[kTextKeyCount] = {
    {TextKey::Caption, "caption", 1, false,
     "the caption of every message box, the progress window and the password dialog"},
    {TextKey::NoWorkFolder, "no_work_folder", 2, true,
     "no working folder could be made under TEMP or the Windows folder"},
    {TextKey::ExtractFailed, "extract_failed", 3, true,
     "the extraction failed; %d is the outcome code (-1 to -14)"},
    {TextKey::StartFailed, "start_failed", 4, true,
     "the setup program could not be started; %d is the system's error code"},
    {TextKey::CannotCreateFile, "cannot_create_file", 5, true,
     "a temporary file could not be created; %s is its path, %d the error number"},
    {TextKey::CannotOpenFile, "cannot_open_file", 6, true,
     "a temporary file could not be opened; %s is its path"},
    {TextKey::WrongPassword, "wrong_password", 7, true, "the password was wrong or missing"},
    {TextKey::ConfirmInstall, "confirm_install", 8, true,
     "the install prompt, answered Yes or No; %s is the product title"},
    {TextKey::CannotCreateFolder, "cannot_create_folder", 9, true,
     "a folder could not be created; %s is its path"},
    {TextKey::BadFormat, "bad_format", 10, true, "the installer is damaged or cut short"},
    {TextKey::DecompressFailed, "decompress_failed", 11, true,
     "a file did not expand; %s is its path"},
    {TextKey::ProgressText, "progress_text", 0, false,
     "the sentence of the progress window (three short lines)"},
    {TextKey::PasswordText, "password_text", 0, false,
     "the sentence of the password dialog (two short lines)"},
    {TextKey::PasswordOk, "password_ok", 0, false, "the button of the password dialog"},
};

}  // namespace

// The array has kTextKeyCount entries and no end mark, so callers must bound their loops by that
// constant.
const KeyInfo* AllKeys() { return kKeys; }

const KeyInfo& InfoOf(TextKey key) { return kKeys[static_cast<size_t>(key)]; }

// Compares whole names with regard to case, so "Caption" is not found. *key is left alone when no
// name matches.
bool FindKey(const std::string& name, TextKey* key) {
    for (const KeyInfo& info : kKeys) {
        if (name == info.name) {
            *key = info.key;
            return true;
        }
    }
    return false;
}

// The list is built on the first call and lives until the program ends, so pointers into it may be
// kept. Dutch must stay first, as StubLanguage takes the front. Each texts list needs fourteen
// entries, yet the compiler accepts fewer: a comma lost between two strings joins them, moves the
// later texts up by one key and leaves a null at the end, which BuiltInTexts must not be given.
const std::vector<Language>& AllLanguages() {
    // Each list follows TextKey's order.
    static const std::vector<Language> languages = {
        {"nl", "Dutch", 0x0413, 1252,
         {"Korvane self-extracting EXE",
          "Kon niet genoeg schijfruimte vinden om de bestanden op te halen.",
          "Extract mislukt: return van extract=%d",
          "WinExec mislukt: return=%d",
          "Kon doelbestand %s niet aanmaken.  Foutnummer: %d",
          "Kon doelbestand %s niet openen.",
          "U heeft een onjuist wachtwoord ingevoerd.",
          "Dit zal %s installeren. Wilt u doorgaan?",
          "Kon directory %s niet aanmaken.",
          "Dit bestand is niet het juiste formaat of is beschadigd en kan niet worden gebruikt.",
          "De decompressie van %s is mislukt. Er is waarschijnlijk niet genoeg schijfruimte vrij "
          "in de TEMP directory.",
          "Een momentje a.u.b. terwijl Korvane de bestanden ophaalt die nodig zijn om deze "
          "toepassing te installeren",
          "Voer het wachtwoord in dat vereist is om de aangehechte bestanden op te halen.",
          "OK"},
         "Korvane self-extracting exe"},
        {"en", "English", 0x0409, 1252,
         {"Korvane self-extracting EXE",
          "Could not find enough disk space to extract the files.",
          "Extraction failed: extract returned %d",
          "Could not start the setup program: error %d",
          "Could not create the target file %s. Error number: %d",
          "Could not open the target file %s.",
          "You entered an incorrect password.",
          "This will install %s. Do you want to continue?",
          "Could not create the folder %s.",
          "This file has the wrong format or is damaged and cannot be used.",
          "Decompressing %s failed. There is probably not enough free disk space in the TEMP "
          "folder.",
          "Please wait while Korvane extracts the files needed to install this application",
          "Enter the password that is required to extract the attached files.",
          "OK"},
         nullptr},
        {"de", "German", 0x0407, 1252,
         {"Korvane selbstentpackende EXE",
          "Es wurde nicht genügend Speicherplatz zum Entpacken der Dateien gefunden.",
          "Entpacken fehlgeschlagen: extract lieferte %d",
          "Das Setup-Programm konnte nicht gestartet werden: Fehler %d",
          "Die Zieldatei %s konnte nicht erstellt werden. Fehlernummer: %d",
          "Die Zieldatei %s konnte nicht geöffnet werden.",
          "Sie haben ein falsches Kennwort eingegeben.",
          "Hiermit wird %s installiert. Möchten Sie fortfahren?",
          "Der Ordner %s konnte nicht erstellt werden.",
          "Diese Datei hat nicht das richtige Format oder ist beschädigt und kann nicht verwendet "
          "werden.",
          "Das Entpacken von %s ist fehlgeschlagen. Vermutlich ist im TEMP-Ordner nicht genug "
          "Speicherplatz frei.",
          "Bitte warten Sie, während Korvane die Dateien entpackt, die zur Installation dieser "
          "Anwendung nötig sind",
          "Geben Sie das Kennwort ein, das zum Entpacken der angehängten Dateien nötig ist.",
          "OK"},
         nullptr},
        {"fr", "French", 0x040C, 1252,
         {"Korvane EXE auto-extractible",
          "Impossible de trouver assez d'espace disque pour extraire les fichiers.",
          "Échec de l'extraction : extract a renvoyé %d",
          "Impossible de démarrer le programme d'installation : erreur %d",
          "Impossible de créer le fichier cible %s. Numéro d'erreur : %d",
          "Impossible d'ouvrir le fichier cible %s.",
          "Vous avez saisi un mot de passe incorrect.",
          "Ce programme va installer %s. Voulez-vous continuer ?",
          "Impossible de créer le dossier %s.",
          "Ce fichier n'a pas le bon format ou il est endommagé et ne peut pas être utilisé.",
          "La décompression de %s a échoué. Il n'y a probablement pas assez d'espace disque "
          "libre dans le dossier TEMP.",
          "Veuillez patienter pendant que Korvane extrait les fichiers nécessaires à "
          "l'installation de cette application",
          "Entrez le mot de passe requis pour extraire les fichiers joints.",
          "OK"},
         nullptr},
        {"es", "Spanish", 0x0C0A, 1252,
         {"Korvane EXE autoextraíble",
          "No se encontró suficiente espacio en disco para extraer los archivos.",
          "Error en la extracción: extract devolvió %d",
          "No se pudo iniciar el programa de instalación: error %d",
          "No se pudo crear el archivo de destino %s. Número de error: %d",
          "No se pudo abrir el archivo de destino %s.",
          "Ha escrito una contraseña incorrecta.",
          "Esto instalará %s. ¿Desea continuar?",
          "No se pudo crear la carpeta %s.",
          "Este archivo no tiene el formato correcto o está dañado y no se puede usar.",
          "La descompresión de %s ha fallado. Probablemente no hay suficiente espacio libre en "
          "la carpeta TEMP.",
          "Espere un momento mientras Korvane extrae los archivos necesarios para instalar esta "
          "aplicación",
          "Escriba la contraseña necesaria para extraer los archivos adjuntos.",
          "Aceptar"},
         nullptr},
    };
    return languages;
}

const Language* FindLanguage(const std::string& tag) {
    for (const Language& language : AllLanguages()) {
        if (tag == language.tag) return &language;
    }
    return nullptr;
}

// Compares the whole 16-bit id: 0x0409 finds English, while another variant of English such as
// 0x0809 finds nothing.
const Language* FindLanguageById(uint16_t languageId) {
    for (const Language& language : AllLanguages()) {
        if (language.languageId == languageId) return &language;
    }
    return nullptr;
}

const Language& StubLanguage() { return AllLanguages().front(); }

TextSet BuiltInTexts(const Language& language) {
    TextSet set;
    set.languageId = language.languageId;
    for (size_t i = 0; i < kTextKeyCount; ++i) set.texts[i] = language.texts[i];
    // The null test must come first, since a std::string may not be made from a null pointer. Of
    // the languages listed, only Dutch gets a window caption that differs from its Caption text.
    set.windowCaption = language.windowCaption != nullptr
                            ? language.windowCaption
                            : language.texts[static_cast<size_t>(TextKey::Caption)];
    return set;
}

void ReplaceText(TextSet* set, TextKey key, const std::string& text) {
    set->texts[static_cast<size_t>(key)] = text;
    // Without this line a new caption would reach the message boxes while the windows kept the
    // built-in one. It also ends the Dutch difference between the two, as both now hold the same
    // text.
    if (key == TextKey::Caption) set->windowCaption = text;
}

// Walks the text once, taking two characters at each accepted use of %: "100%% of %s" gives "s".
// On false, *conversions holds just the letters found before the bad piece, so it is of use only
// after true; *problem is set only on false.
bool ReadConversions(const std::string& text, std::string* conversions, std::string* problem) {
    conversions->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        if (i + 1 == text.size()) {
            *problem = "a % at the end";
            return false;
        }
        const char next = text[i + 1];
        if (next == '%') {
            // Steps over the second %, which would otherwise start a conversion of its own: "%%d"
            // is a percent sign and a d, not %d.
            ++i;
        } else if (next == 's' || next == 'd') {
            *conversions += next;
            ++i;
        } else {
            // The conversion as the formatting function would read it: flags,
            // width, precision and size letters up to the type letter.
            size_t end = i + 1;
            // Takes at most seven such characters, so a long run of digits cannot swell the
            // message. In "50% off" the space counts as a flag and the o as the type letter, and
            // the piece named is "% o".
            while (end < text.size() && end < i + 8 &&
                   std::string("-#0123456789.lhIL+ ").find(text[end]) != std::string::npos) {
                ++end;
            }
            if (end < text.size()) ++end;
            *problem = "\"" + text.substr(i, end - i) + "\"";
            return false;
        }
    }
    return true;
}

namespace {

// "%s and %d", "%s", "no conversion".
std::string ConversionList(const std::string& letters) {
    if (letters.empty()) return "no conversion";
    std::string out;
    for (size_t i = 0; i < letters.size(); ++i) {
        // The last letter is joined with "and then", the earlier ones with commas: "sds" gives
        // "%s, %d and then %s".
        if (i > 0) out += i + 1 == letters.size() ? " and then " : ", ";
        out += '%';
        out += letters[i];
    }
    return out;
}

}  // namespace

bool CheckReplacement(TextKey key, const std::string& original, const std::string& replacement,
                      std::string* error) {
    const KeyInfo& info = InfoOf(key);
    if (!info.formatted) return true;
    std::string wanted, given, problem;
    // The original sets the measure, so it is read first; a bad piece in it is reported as one of
    // the built-in text, not of the replacement.
    if (!ReadConversions(original, &wanted, &problem)) {
        *error = std::string("the built-in text of ") + info.name + " holds " + problem;
        return false;
    }
    if (!ReadConversions(replacement, &given, &problem)) {
        *error = std::string("the text of ") + info.name + " holds " + problem +
                 ", which the installer would pass to its formatting function; it may hold " +
                 ConversionList(wanted) + " (write %% for a percent sign)";
        return false;
    }
    // Equal strings mean the same number, kinds and order at once. For cannot_create_file wanted
    // is "sd", so "%d: %s" gives "ds" and is refused. For wrong_password wanted is empty, which
    // leaves %% as the one use of % allowed.
    if (given != wanted) {
        *error = std::string("the text of ") + info.name + " must hold " + ConversionList(wanted) +
                 ", as the text it replaces, in that order; it holds " + ConversionList(given);
        return false;
    }
    return true;
}

}  // namespace sfx::texts
