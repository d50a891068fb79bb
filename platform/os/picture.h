#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/automation/table_dispatch.h"

namespace cab::os {

// The picture dispatch interface that the page and the runtime ask a loaded picture for.
inline const Guid IID_IPictureDisp = Guid::of("{7BF80981-BF32-101A-8BBB-00AA00300CAB}");

// The picture kinds the system loader reports; GIF and JPEG pictures are bitmaps.
enum class PictureType : std::int16_t { Bitmap = 1, Icon = 3 };

// Pixels as HIMETRIC (0.01 mm), rounded to the nearest, the way the system loader measures a picture
// on a screen of `dotsPerInch`.
[[nodiscard]] std::int32_t himetricFromPixels(std::int32_t pixels, std::int32_t dotsPerInch);

// A loaded picture: what the system's picture object tells its users (handle, type, HIMETRIC size)
// and the decoded pixels for the host to show.
class Picture : public TableDispatch {
  public:
    // `rgba` holds width × height pixels, row-major from the top, 8 bits per channel (R, G, B, A).
    // `format` is where the picture came from: "bmp", "gif", "jpeg" or "ico".
    Picture(PictureType type, std::string format, std::int32_t width, std::int32_t height,
            std::vector<std::uint8_t> rgba, std::int32_t dotsPerInch);

    [[nodiscard]] PictureType type() const { return type_; }
    [[nodiscard]] const std::string& format() const { return format_; }
    [[nodiscard]] std::int32_t width() const { return width_; }
    [[nodiscard]] std::int32_t height() const { return height_; }
    [[nodiscard]] std::int32_t himetricWidth() const { return himetricWidth_; }
    [[nodiscard]] std::int32_t himetricHeight() const { return himetricHeight_; }
    // Non-zero and different for every picture made in this process.
    [[nodiscard]] std::uint32_t handle() const { return handle_; }
    [[nodiscard]] std::span<const std::uint8_t> pixels() const { return rgba_; }

    // The pixels as a PNG file, for a browser to show.
    [[nodiscard]] HResult encodePng(std::vector<std::uint8_t>& png) const;

    [[nodiscard]] std::string typeName() const override { return "Picture"; }
    [[nodiscard]] void* queryInterface(const Guid& iid) override;

    static constexpr DispId HandleId = 0;
    static constexpr DispId PaletteId = 2;
    static constexpr DispId TypeId = 3;
    static constexpr DispId WidthId = 4;
    static constexpr DispId HeightId = 5;

  protected:
    void invokeMember(const MemberInfo& member, InvokeKind kind, const Arguments& args,
                      Variant* result) override;

  private:
    PictureType type_;
    std::string format_;
    std::int32_t width_;
    std::int32_t height_;
    std::int32_t himetricWidth_;
    std::int32_t himetricHeight_;
    std::uint32_t handle_;
    std::vector<std::uint8_t> rgba_;
};

}  // namespace cab::os
