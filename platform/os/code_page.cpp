#include "platform/os/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

#include "platform/text/letter_case.h"

#include "platform/text/utf8.h"

namespace cab::os {

namespace {

// iconv_open's failure value is the handle (iconv_t)-1; nothing else can spell it.
const iconv_t NoConversion = reinterpret_cast<iconv_t>(-1);  // NOLINT(performance-no-int-to-ptr)

// Owns one iconv descriptor; descriptors keep shift state, so each conversion opens its own.

class Converter {
  public:
    // iconv takes the empty name as the locale's own code page, which must not steer how files read.
    explicit Converter(const std::string& codePage)
        : handle_(codePage.empty() ? NoConversion : iconv_open("UTF-8", codePage.c_str())) {}
    ~Converter() {
        if (valid()) iconv_close(handle_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    [[nodiscard]] bool valid() const { return handle_ != NoConversion; }
    [[nodiscard]] iconv_t handle() const { return handle_; }

  private:
    iconv_t handle_;
};

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

// The system reads a byte from 0x80 to 0x9F that a single-byte Windows code page leaves unassigned
// (0x81 in 1252) as the C1 control of the same number, where iconv refuses it.
bool unassignedBytesAreControls(const std::string& codePage) {
    std::string_view name = codePage;
    for (const std::string_view prefix : {"WINDOWS-", "CP"}) {
        if (name.size() > prefix.size() && equalIgnoringCase(name.substr(0, prefix.size()), prefix)) {
            name.remove_prefix(prefix.size());
            break;
        }
    }
    return name == "874" ||
           (name.size() == 4 && name.substr(0, 3) == "125" && name[3] >= '0' && name[3] <= '8');
}

}  // namespace

bool isKnownCodePage(const std::string& codePage) {
    return Converter(codePage).valid();
}

std::string toUtf8(std::string_view bytes, const std::string& codePage) {
    Converter converter(codePage);
    if (!converter.valid()) throw std::invalid_argument("iconv does not know the code page " + codePage);

    const bool controls = unassignedBytesAreControls(codePage);
    std::string out(bytes.size() + bytes.size() / 2 + 16, '\0');
    std::size_t used = 0;
    char* outPtr = nullptr;
    std::size_t outLeft = 0;
    const auto makeRoom = [&](std::size_t needed) {
        if (out.size() - used < needed) out.resize(out.size() * 2 + needed);
        outPtr = out.data() + used;
        outLeft = out.size() - used;
    };
    // iconv's prototype takes char** for input it never writes.
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    while (inLeft > 0) {
        makeRoom(16);
        const std::size_t result = iconv(converter.handle(), &in, &inLeft, &outPtr, &outLeft);
        used = out.size() - outLeft;
        if (result != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) {
            makeRoom(out.size() - used + 16);
            continue;
        }
        // EILSEQ (a byte that does not convert), EINVAL (a sequence cut off at the end) or anything
        // unforeseen: that byte becomes U+FFFD (or its C1 control) and conversion goes on after it.
        const auto refused = static_cast<unsigned char>(*in);
        std::string replacement(kReplacementUtf8);
        if (refused >= 0x80 && refused <= 0x9F && controls) {
            replacement.clear();
            appendUtf8(replacement, refused);
        }
        makeRoom(replacement.size());
        out.replace(used, replacement.size(), replacement);
        used += replacement.size();
        ++in;
        --inLeft;
    }
    // A call without input writes out any pending shift state.
    for (;;) {
        makeRoom(16);
        const std::size_t result = iconv(converter.handle(), nullptr, nullptr, &outPtr, &outLeft);
        used = out.size() - outLeft;
        if (result != static_cast<std::size_t>(-1) || errno != E2BIG) break;
        makeRoom(out.size() - used + 16);
    }
    out.resize(used);
    return toValidUtf8(out);
}

}  // namespace cab::os
