#include "platform/os/profile_reader.h"

#include "platform/os/profile_cache.h"
#include "platform/text/blanks.h"
#include "platform/text/utf8.h"

namespace cab::os {

namespace {

// A page reads from a few files at most: its own INI and a shared one or two.
constexpr std::size_t kHeldProfileFiles = 8;

ProfileCache& sharedCache() {
    static ProfileCache cache(kHeldProfileFiles, "UTF-8");
    return cache;
}

ProfileString cutToBuffer(std::string_view text, std::uint32_t bufferSize) {
    if (bufferSize == 0) return ProfileString{std::string(), 0};
    const std::string_view kept = firstCharacters(text, bufferSize - 1);
    return ProfileString{std::string(kept), static_cast<std::uint32_t>(countCharacters(kept))};
}

}  // namespace

ProfileString getPrivateProfileString(std::string_view section, std::string_view key,
                                      std::string_view defaultText, std::uint32_t bufferSize,
                                      const std::string& path) {
    if (const auto profile = sharedCache().load(path)) {
        if (const auto value = profile->find(section, key)) return cutToBuffer(*value, bufferSize);
    }
    // The system strips spaces from the end of a default, not tabs.
    const std::string_view trimmed = trimmedEnd(defaultText, " ");
    if (isValidUtf8(trimmed)) return cutToBuffer(trimmed, bufferSize);
    return cutToBuffer(toValidUtf8(trimmed), bufferSize);
}

void setAnsiCodePage(std::string iconvName) {
    sharedCache().setCodePage(std::move(iconvName));
}

std::string ansiCodePage() {
    return sharedCache().codePage();
}

void clearProfileCache() {
    sharedCache().clear();
}

}  // namespace cab::os
