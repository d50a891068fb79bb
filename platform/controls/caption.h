#pragma once

#include <cstdint>
#include <string>

#include "platform/controls/caption_ids.h"
#include "platform/controls/hosted_control.h"

namespace cab::ctl {

// Our caption control: shows the text of its text key in the client's language, drawn in a font
// class ("LSU16": the font family of the class at that size), aligned left, centred or right
// (0, 1, 2) or the same three mirrored for right-to-left clients (3, 4, 5).
class Caption final : public HostedChild, public fw::StreamedControl {
  public:
    // Members the page calls by name.
    static constexpr DispId FontClassId = 20;
    static constexpr DispId AlignmentId = 21;
    static constexpr DispId TextKeyId = 22;

    Caption();
    [[nodiscard]] std::string typeName() const override { return "VWSIndex"; }
    void* queryInterface(const Guid& iid) override;
    // Its font, alignment, background, text key and font class (README.md, "The children's stored
    // streams").
    HResult loadStream(std::span<const std::uint8_t> stream) override;

    [[nodiscard]] std::int32_t background() const { return background_; }
    [[nodiscard]] const std::string& fontClass() const { return fontClass_; }
    [[nodiscard]] std::int16_t alignment() const { return alignment_; }
    [[nodiscard]] const std::string& textKey() const { return textKey_; }

  private:
    void invokeMember(const MemberInfo& member, InvokeKind kind, const Arguments& args,
                      Variant* result) override;
    void restore(const fw::StoredSetting& setting) override;

    std::int32_t background_ = 0;
    std::string fontClass_;
    std::int16_t alignment_ = 0;
    std::string textKey_;
};

void registerCaption();

}  // namespace cab::ctl
