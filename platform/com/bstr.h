#pragma once

#include <windows.h>

#include <oleauto.h>

#include <string>
#include <string_view>
#include <utility>

#include "platform/com/wide.h"

namespace cab::com {

// An owned automation string: freed with the system's allocator when it goes, moved, never copied
// by accident.
class Bstr {
  public:
    Bstr() = default;
    explicit Bstr(std::string_view utf8) {
        const std::wstring wide = widen(utf8);
        value_ = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    Bstr(Bstr&& o) noexcept : value_(std::exchange(o.value_, nullptr)) {}
    Bstr& operator=(Bstr&& o) noexcept {
        if (this != &o) reset(std::exchange(o.value_, nullptr));
        return *this;
    }
    ~Bstr() { reset(); }

    // Takes over a string the system handed out (an out-argument).
    static Bstr adopt(BSTR value) {
        Bstr b;
        b.value_ = value;
        return b;
    }

    [[nodiscard]] BSTR get() const { return value_; }
    // For an out-argument: frees what is held and hands out the slot to fill.
    [[nodiscard]] BSTR* put() {
        reset();
        return &value_;
    }
    [[nodiscard]] BSTR detach() { return std::exchange(value_, nullptr); }
    void reset(BSTR value = nullptr) {
        if (value_) SysFreeString(value_);
        value_ = value;
    }

    [[nodiscard]] std::string utf8() const { return text(value_); }
    // A system string as UTF-8; null reads as the empty string, as automation reads it.
    [[nodiscard]] static std::string text(BSTR value) {
        return value ? narrow(std::wstring_view(value, SysStringLen(value))) : std::string();
    }

  private:
    BSTR value_ = nullptr;
};

}  // namespace cab::com
