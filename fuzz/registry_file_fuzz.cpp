// The registry file's parser on any text: it refuses or reads it, gives back what it read byte for
// byte, and what it writes it reads again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/os/registry_file.h"

namespace {

using namespace cab::os;

void check(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "registry_file_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    RegistryFile file;
    std::string error;
    if (!file.parse(text, error)) {
        check(!error.empty(), "a refusal without a reason");
        check(file.keys().empty(), "a refused text left keys behind");
        return 0;
    }
    check(file.text() == text, "an unchanged file does not come back as it was");

    // Every key rewritten with its own values plus one, and a new one: the result reads back alike.
    const auto keys = file.keys();
    for (const std::string& key : keys) {
        auto values = *file.values(key);
        values.push_back({"Fuzz \"name\"", std::string(text.substr(0, 16))});
        file.setKey(key, values);
    }
    file.setKey("HKEY_CLASSES_ROOT\\Fuzz", {{"@", std::string(text.substr(0, 8))}});
    RegistryFile again;
    check(again.parse(file.text(), error), "what was written does not read again");
    check(again.keys().size() == file.keys().size(), "keys were lost on the way");
    for (const std::string& key : file.keys())
        check(*again.values(key) == *file.values(key), "values changed on the way");
    if (!keys.empty()) check(file.removeTree(keys.front()) >= 1, "a key could not be removed");
    return 0;
}
