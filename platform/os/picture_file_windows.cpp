/*
 * Reads a picture file whole, copies it into a memory stream and lets OleLoadPicture decode it;
 * the caller gets the resulting IPictureDisp wrapped in a dispatch object. The file read, the
 * stream and the decoder each fail with a result of their own, and out stays null on those paths.
 */
#include <windows.h>

#include <ocidl.h>
#include <olectl.h>

#include <cstring>

#include "platform/automation/late_binding.h"
#include "platform/com/com_dispatch.h"
#include "platform/os/picture_file.h"
#include "platform/os/regular_file.h"
#include "platform/os/system_services.h"

namespace cab::os {
namespace {

// As much as a page's picture may be before it is refused unread.
constexpr std::uint64_t MaxPictureBytes = std::uint64_t{32} << 20;
constexpr HResult InvalidPicture = hresultForError(err::InvalidPicture);

}  // namespace

HResult system::loadPictureFile(const std::string& path, Ref<Dispatch>& out) {
    out = nullptr;
    ReadFailure why;
    const auto file = readRegularFile(path, MaxPictureBytes, &why);
    if (!file) {
        if (why.kind == ReadFailure::Kind::Missing) return hr::FileNotFound;
        // An oversized file counts as a bad picture; a read stopped by anything else but a missing
        // file is reported as denied access.
        return why.kind == ReadFailure::Kind::TooLarge ? InvalidPicture : hr::AccessDenied;
    }
    if (file->bytes.empty()) return InvalidPicture;
    // The system loader reads from a stream: the file's bytes in memory of its own.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, file->bytes.size());
    if (!memory) return hr::OutOfMemory;
    std::memcpy(GlobalLock(memory), file->bytes.data(), file->bytes.size());
    GlobalUnlock(memory);
    IStream* stream = nullptr;
    // TRUE hands the block to the stream, whose last Release frees it. Only when no stream was
    // made must the block be freed here.
    if (FAILED(CreateStreamOnHGlobal(memory, TRUE, &stream))) {
        GlobalFree(memory);
        return hr::OutOfMemory;
    }
    IPictureDisp* picture = nullptr;
    const HRESULT loaded = OleLoadPicture(stream, static_cast<LONG>(file->bytes.size()), FALSE,
                                          ::IID_IPictureDisp, reinterpret_cast<void**>(&picture));
    stream->Release();
    if (FAILED(loaded) || !picture) return InvalidPicture;
    out = makeRef<com::ComDispatch>(picture);
    picture->Release();
    return hr::Ok;
}

}  // namespace cab::os
