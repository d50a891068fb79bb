/*
 * Checks reading a profile from a file against parsing the same bytes in memory, under two ANSI
 * code pages, and aborts where they differ. Each run writes the input once to a temporary file
 * that lasts as long as the process. For each code page the parsed profile then gives the expected
 * answers, and getPrivateProfileString must return them from the file at every buffer size. The
 * code page is set before the file is read, since a result cached from the previous run or code
 * page would otherwise be compared with the new bytes.
 */
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/os/profile_parser.h"
#include "platform/os/profile_reader.h"
#include "platform/text/utf8.h"

namespace {

using namespace cab;
using namespace cab::os;

void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "profile_reader_fuzz: %s\n", what);
    std::abort();
}

// The file the input also goes through, so that reading, stamping and caching are fuzzed as well.
class InputFile {
  public:
    // The process id in the name keeps fuzzers running side by side from overwriting each other's
    // input.
    InputFile()
        : path_((std::filesystem::temp_directory_path() /
                 ("profile_reader_fuzz-" + std::to_string(::getpid()) + ".ini"))
                    .string()) {}
    // Removal reports through an error code, because an exception leaving a destructor would end
    // the process.
    ~InputFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    const std::string& write(std::string_view bytes) const {
        // Truncating keeps the tail of a longer, earlier input out of this one. The stream closes
        // on return, so the bytes are in the file before the caller opens the path.
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path_;
    }

  private:
    std::string path_;
};

// Names from the input itself, so that lookups hit as well as miss: the text of the first "[...]" and
// the text before the first '=' on its line.
std::pair<std::string_view, std::string_view> namesIn(std::string_view bytes) {
    // Both names are views into the input and stay empty when their mark is missing. "[A]\nB=1"
    // gives "A" and "B".
    std::string_view section;
    if (const auto open = bytes.find('['); open != std::string_view::npos) {
        const auto close = bytes.find(']', open);
        if (close != std::string_view::npos) section = bytes.substr(open + 1, close - open - 1);
    }
    std::string_view key;
    if (const auto equals = bytes.find('='); equals != std::string_view::npos) {
        const auto lineStart = bytes.rfind('\n', equals);
        const auto from = lineStart == std::string_view::npos ? 0 : lineStart + 1;
        key = bytes.substr(from, equals - from);
    }
    return {section, key};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const InputFile file;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto [foundSection, foundKey] = namesIn(bytes);
    const std::pair<std::string_view, std::string_view> lookups[] = {
        {"Main", "Speed"}, {"main", "SPEED"}, {"", ""}, {foundSection, foundKey}, {foundSection, "a"}};
    const std::uint32_t bufferSizes[] = {0, 1, 2, 255, 100'000};
    const std::string& path = file.write(bytes);

    for (const char* codePage : {"UTF-8", "WINDOWS-1252"}) {
        const auto profile = parseProfile(std::string(bytes), codePage);
        setAnsiCodePage(codePage);  // also drops the cache, so a rewrite in the same clock tick is seen
        // Every key a line listing calls readable is what a lookup of its names finds.
        int previous = 0;
        for (const ProfileLine& line : profile->lines()) {
            check(line.number > previous, "line numbers do not rise");
            previous = line.number;
            if (line.kind == ProfileLine::Kind::Key && line.read)
                check(profile->find(line.section, line.key) == line.value, "a listed key reads otherwise");
        }
        for (const auto& [section, key] : lookups) {
            const auto value = profile->find(section, key);
            if (value) {
                check(isValidUtf8(*value), "a value is not well-formed UTF-8");
                check(value->find('\0') == std::string_view::npos, "a value holds a NUL");
            }
            for (const std::uint32_t bufferSize : bufferSizes) {
                // The default is expected back with its leading blank, without its trailing ones,
                // and with the byte FF as U+FFFD under both code pages.
                const auto got = getPrivateProfileString(section, key, " d\xFF  ", bufferSize, path);
                check(isValidUtf8(got.text), "a result is not well-formed UTF-8");
                check(got.count == countCharacters(got.text), "the count does not match the text");
                // The count leaves out the terminator, hence the plus one. A size of 0 is held to
                // a bound of 1, which allows only a count of 0.
                check(got.count + 1 <= (bufferSize == 0 ? 1u : bufferSize), "a result overflows the buffer");
                const std::string_view whole = value ? *value : std::string_view(" d\uFFFD");
                // A buffer of n holds n - 1 characters, so size 2 expects one. Size 0 is handled
                // apart because 0 - 1 would wrap to the largest unsigned number and expect the
                // whole text.
                const std::string_view expected =
                    bufferSize == 0 ? std::string_view() : firstCharacters(whole, bufferSize - 1);
                check(got.text == expected, "the file read disagrees with parsing the bytes");
            }
        }
    }
    return 0;
}
