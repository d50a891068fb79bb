#include "platform/os/picture_loader.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <vector>

#include "platform/os/byte_io.h"
#include "platform/os/regular_file.h"

namespace cab::os {
namespace {

enum class Format { Bmp, Gif, Jpeg, Ico };

struct FormatInfo {
    const char* loaderName;  // gdk-pixbuf's name of the module
    const char* text;
    PictureType type;
};

FormatInfo infoOf(Format f) {
    switch (f) {
        case Format::Bmp:
            return {"bmp", "bmp", PictureType::Bitmap};
        case Format::Gif:
            return {"gif", "gif", PictureType::Bitmap};
        case Format::Jpeg:
            return {"jpeg", "jpeg", PictureType::Bitmap};
        case Format::Ico:
            return {"ico", "ico", PictureType::Icon};
    }
    return {"bmp", "bmp", PictureType::Bitmap};
}

std::uint32_t le16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(littleEndianAt(b, at, 2));
}
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(littleEndianAt(b, at, 4));
}

bool startsWith(std::span<const std::uint8_t> b, std::initializer_list<std::uint8_t> magic) {
    return b.size() >= magic.size() && std::equal(magic.begin(), magic.end(), b.begin());
}

// Only the system loader's own formats are handed to a decoder at all; every other module of
// gdk-pixbuf stays out of reach of hostile bytes.
std::optional<Format> sniff(std::span<const std::uint8_t> b) {
    if (startsWith(b, {'B', 'M'})) return Format::Bmp;
    if (startsWith(b, {'G', 'I', 'F', '8', '7', 'a'}) || startsWith(b, {'G', 'I', 'F', '8', '9', 'a'}))
        return Format::Gif;
    if (startsWith(b, {0xFF, 0xD8, 0xFF})) return Format::Jpeg;
    if (startsWith(b, {0x00, 0x00, 0x01, 0x00}) && b.size() >= 6 && le16(b, 4) > 0) return Format::Ico;
    return std::nullopt;
}

// libjpeg pads a cut-off scan with grey and calls it a picture; the system loader does not, so the
// segments must run on to the end-of-image marker.
bool jpegIsWhole(std::span<const std::uint8_t> b) {
    std::size_t i = 2;
    while (i < b.size()) {
        if (b[i] != 0xFF) {
            ++i;  // stray bytes before a marker, which libjpeg skips as well
            continue;
        }
        while (i < b.size() && b[i] == 0xFF) ++i;
        if (i >= b.size()) return false;
        const std::uint8_t marker = b[i++];
        if (marker == 0xD9) return true;
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
        if (b.size() - i < 2) return false;
        const std::size_t length = (static_cast<std::size_t>(b[i]) << 8) | b[i + 1];
        if (length < 2 || length > b.size() - i) return false;
        i += length;
        if (marker != 0xDA) continue;
        // Entropy-coded data runs to the first marker that is neither a stuffed byte nor a restart.
        while (i < b.size()) {
            if (b[i] == 0xFF && i + 1 < b.size()) {
                const std::uint8_t next = b[i + 1];
                if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                    i += 2;
                    continue;
                }
                break;
            }
            ++i;
        }
    }
    return false;
}

// The bitmap module sizes its first buffers by what the headers claim, before it looks at the
// picture's size; a claim that the file itself contradicts is refused here.
bool bitmapHeadersFit(std::span<const std::uint8_t> b) {
    if (b.size() < 18) return false;
    const std::size_t dataOffset = le32(b, 10);
    const std::size_t headerSize = le32(b, 14);
    const bool knownHeader = headerSize == 12 || headerSize == 40 || headerSize == 52 || headerSize == 56 ||
                             headerSize == 64 || headerSize == 108 || headerSize == 124;
    if (!knownHeader || 14 + headerSize > b.size() || dataOffset > b.size()) return false;
    if (headerSize >= 40) {
        // The module reads the colour count as signed and trusts it for the palette's buffer.
        const std::uint32_t bits = le16(b, 28);
        const std::uint32_t colours = le32(b, 46);
        if (bits <= 8 && colours > (1u << bits)) return false;
    }
    return true;
}

// Every image an icon file lists must lie inside the file: the icon module would otherwise wait for
// (and allocate) bytes that never come.
bool iconEntriesFit(std::span<const std::uint8_t> b) {
    const std::size_t count = le16(b, 4);
    const std::size_t directoryEnd = 6 + 16 * count;
    if (directoryEnd > b.size()) return false;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t entry = 6 + 16 * k;
        const std::size_t size = le32(b, entry + 8);
        const std::size_t offset = le32(b, entry + 12);
        if (size == 0 || offset < directoryEnd || offset > b.size() || size > b.size() - offset) return false;
    }
    return true;
}

struct Decoding {
    const PictureLimits* limits = nullptr;
    bool refused = false;
    std::vector<bool> rowsDone;
};

void onSizePrepared(GdkPixbufLoader* loader, gint width, gint height, gpointer data) {
    auto* d = static_cast<Decoding*>(data);
    const PictureLimits& limits = *d->limits;
    if (width <= 0 || height <= 0 || width > limits.maxSide || height > limits.maxSide ||
        static_cast<std::int64_t>(width) * height > limits.maxPixels) {
        d->refused = true;
        // A size of 0 × 0 tells the module to stop before it allocates anything.
        gdk_pixbuf_loader_set_size(loader, 0, 0);
        return;
    }
    d->rowsDone.assign(static_cast<std::size_t>(height), false);
}

void onAreaUpdated(GdkPixbufLoader*, gint, gint y, gint, gint height, gpointer data) {
    auto* d = static_cast<Decoding*>(data);
    const auto rows = static_cast<std::int64_t>(d->rowsDone.size());
    const std::int64_t from = std::clamp<std::int64_t>(y, 0, rows);
    const std::int64_t to = std::clamp<std::int64_t>(static_cast<std::int64_t>(y) + height, from, rows);
    std::fill(d->rowsDone.begin() + from, d->rowsDone.begin() + to, true);
}

// The module's pixels as top-down RGBA, or nothing when the pixbuf is not the plain 8-bit RGB(A)
// that every accepted format decodes to.
std::optional<std::vector<std::uint8_t>> rgbaOf(const GdkPixbuf* pixbuf, const PictureLimits& limits) {
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    if (width <= 0 || height <= 0 || width > limits.maxSide || height > limits.maxSide ||
        static_cast<std::int64_t>(width) * height > limits.maxPixels)
        return std::nullopt;
    if (gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
        gdk_pixbuf_get_bits_per_sample(pixbuf) != 8)
        return std::nullopt;
    if (channels != (gdk_pixbuf_get_has_alpha(pixbuf) ? 4 : 3)) return std::nullopt;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    if (stride < 0 || static_cast<std::size_t>(stride) < rowBytes) return std::nullopt;
    const std::size_t needed =
        static_cast<std::size_t>(stride) * static_cast<std::size_t>(height - 1) + rowBytes;
    if (gdk_pixbuf_get_byte_length(pixbuf) < needed) return std::nullopt;

    const guint8* source = gdk_pixbuf_read_pixels(pixbuf);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u);
    std::uint8_t* to = rgba.data();
    for (int y = 0; y < height; ++y) {
        const guint8* from = source + static_cast<std::size_t>(stride) * static_cast<std::size_t>(y);
        if (channels == 4) {
            std::memcpy(to, from, rowBytes);
            to += rowBytes;
            continue;
        }
        for (int x = 0; x < width; ++x, from += 3) {
            *to++ = from[0];
            *to++ = from[1];
            *to++ = from[2];
            *to++ = 0xFF;
        }
    }
    return rgba;
}

HResult errnoResult(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return hr::FileNotFound;
        case EACCES:
        case EPERM:
        case EISDIR:
            return hr::AccessDenied;
        case ENOMEM:
            return hr::OutOfMemory;
        default:
            return hr::Fail;
    }
}

// Reads at most `limit` bytes; a longer file is refused rather than cut.
HResult readBounded(const std::string& path, std::size_t limit, std::string& bytes) {
    if (path.empty()) return hr::FileNotFound;
    // Not blocking, so that a FIFO under a picture's name cannot stall the UI thread.
    ReadFailure why;
    auto contents = readRegularFile(path, limit, &why);
    if (!contents) {
        switch (why.kind) {
            case ReadFailure::Kind::NotRegular:
                return why.systemError == EISDIR ? hr::AccessDenied : InvalidPicture;
            case ReadFailure::Kind::TooLarge:
                return InvalidPicture;
            case ReadFailure::Kind::Missing:
            case ReadFailure::Kind::Unreadable:
                return errnoResult(why.systemError);
        }
    }
    bytes = std::move(contents->bytes);
    return hr::Ok;
}

}  // namespace

HResult decodePicture(std::span<const std::uint8_t> bytes, Ref<Picture>& out, int dotsPerInch,
                      const PictureLimits& limits) {
    out = nullptr;
    if (dotsPerInch <= 0) return hr::InvalidArg;
    if (bytes.empty() || bytes.size() > limits.maxFileBytes) return InvalidPicture;
    const std::optional<Format> format = sniff(bytes);
    if (!format) return InvalidPicture;
    if (*format == Format::Jpeg && !jpegIsWhole(bytes)) return InvalidPicture;
    if (*format == Format::Ico && !iconEntriesFit(bytes)) return InvalidPicture;
    if (*format == Format::Bmp && !bitmapHeadersFit(bytes)) return InvalidPicture;
    const FormatInfo info = infoOf(*format);

    GError* error = nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(info.loaderName, &error);
    if (!loader) {
        g_clear_error(&error);
        return InvalidPicture;
    }
    Decoding decoding;
    decoding.limits = &limits;
    g_signal_connect(loader, "size-prepared", G_CALLBACK(onSizePrepared), &decoding);
    g_signal_connect(loader, "area-updated", G_CALLBACK(onAreaUpdated), &decoding);

    bool whole = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &error) != FALSE;
    g_clear_error(&error);
    // Also after a failed write, which has closed the loader already and makes this a no-op.
    whole = gdk_pixbuf_loader_close(loader, whole ? &error : nullptr) != FALSE && whole;
    g_clear_error(&error);

    std::optional<std::vector<std::uint8_t>> rgba;
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);  // the loader's, and the first frame of a GIF
    if (whole && !decoding.refused && pixbuf) {
        // The bitmap and icon modules take a file that ends early for a picture with its last rows
        // blank; every row must have been decoded.
        const bool rowsChecked = *format == Format::Bmp || *format == Format::Ico;
        const bool allRows =
            !decoding.rowsDone.empty() &&
            std::find(decoding.rowsDone.begin(), decoding.rowsDone.end(), false) == decoding.rowsDone.end() &&
            decoding.rowsDone.size() == static_cast<std::size_t>(gdk_pixbuf_get_height(pixbuf));
        if (!rowsChecked || allRows) rgba = rgbaOf(pixbuf, limits);
    }
    const int width = pixbuf ? gdk_pixbuf_get_width(pixbuf) : 0;
    const int height = pixbuf ? gdk_pixbuf_get_height(pixbuf) : 0;
    g_object_unref(loader);
    if (!rgba) return InvalidPicture;

    out = makeRef<Picture>(info.type, info.text, width, height, std::move(*rgba), dotsPerInch);
    return hr::Ok;
}

HResult loadPicture(const std::string& path, Ref<Picture>& out, int dotsPerInch) {
    out = nullptr;
    if (dotsPerInch <= 0) return hr::InvalidArg;
    const PictureLimits limits;
    std::string bytes;
    if (const HResult read = readBounded(path, limits.maxFileBytes, bytes); read.failed()) return read;
    return decodePicture({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, out,
                         dotsPerInch, limits);
}

}  // namespace cab::os
