/*
 * Reads INI entries as text or as a truth value. Both readers get an Entry from readEntry, cut its
 * text to the reported count and, if asked, tell the operator about an unusable entry. A failed
 * read is reported by the reader's Guard and leaves the Entry empty, so it then counts as a
 * missing entry.
 */
#include "services/ini_reading.h"

#include "platform/os/message_box.h"
#include "platform/os/profile_reader.h"
#include "platform/text/letter_case.h"
#include "platform/text/utf8.h"
#include "services/guard.h"
#include "services/runtime_access.h"

namespace cab::MService {
namespace {

constexpr std::uint32_t BufferSize = 255;

// count is in characters, not bytes, because firstCharacters cuts text by it.
struct Entry {
    std::string text;
    std::int16_t count = 0;
};

// Steps 2 and 3 of both readers: the path, then the profile read with a default of 255 blanks.
Entry readEntry(Guard& g, const std::string& section, const std::string& key, const std::string& file,
                VariantBool mapFile) {
    Entry e;
    std::string path;
    const std::string defaultText(BufferSize, ' ');
    // If mapping fails, path stays empty and the read below is still attempted.
    g.run([&] { path = mapFile != 0 ? MGlobal::MapPath(file) : file; });
    g.run([&] {
        os::ProfileString r = os::getPrivateProfileString(section, key, defaultText, BufferSize, path);
        e.count = static_cast<std::int16_t>(r.count);
        e.text = std::move(r.text);
    });
    return e;
}

// A box that cannot be shown is thrown as a failure, which the calling reader's Guard reports.
void reportMissingEntry(const std::string& file, const std::string& section, const std::string& key) {
    throwIfFailed(
        os::messageBox("File '" + file + "' or Section [" + section + "] or Entry '" + key + "' not found"),
        "MsgBox");
}

}  // namespace

std::string LoadIniString(std::string section, std::string key, std::string file, VariantBool mapFile,
                          VariantBool reportMissing) {
    Guard g{"LoadIniString"};
    const Entry e = readEntry(g, section, key, file, mapFile);
    if (e.count == 0 && reportMissing == VariantTrue) g.run([&] { reportMissingEntry(file, section, key); });
    std::string result;
    // A negative count is raised to 0 first; cast directly to size_t it would become a huge length
    // and let the whole text through.
    g.run([&] {
        result = std::string(
            firstCharacters(e.text, static_cast<std::size_t>(std::max<std::int16_t>(e.count, 0))));
    });
    return result;
}

bool LoadIniBoolean(std::string section, std::string key, std::string file, VariantBool mapFile,
                    VariantBool reportMissing) {
    Guard g{"LoadIniBoolean"};
    const Entry e = readEntry(g, section, key, file, mapFile);
    std::string upper;
    g.run([&] {
        upper =
            upperCase(firstCharacters(e.text, static_cast<std::size_t>(std::max<std::int16_t>(e.count, 0))));
    });
    // The comparison is exact apart from letter case: "True" is usable, while "yes" or "1" is not
    // and gives false.
    const bool usable = (upper == "FALSE" || upper == "TRUE") && e.count != 0;
    if (!usable && reportMissing == VariantTrue) g.run([&] { reportMissingEntry(file, section, key); });
    return upper == "TRUE";
}

}  // namespace cab::MService
