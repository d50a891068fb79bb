// Our Linux platform's host of a page: numbered handles, every child an object of this process.
#include <map>

#include "platform/framework/user_control.h"
#include "platform/framework/window_size.h"

namespace cab::fw {
namespace {

// Window handles of our pages: distinct per page, and distinct from the host's own window.
std::int32_t nextHandle = 0x00020010;

// The pages whose windows are open, by handle: what the system knows of a window's size.
std::map<std::int32_t, const UserControl*>& openWindows() {
    static std::map<std::int32_t, const UserControl*> windows;
    return windows;
}

class ProcessHost final : public ControlHost {
  public:
    explicit ProcessHost(const UserControl& page) : window_(nextHandle), context_(nextHandle + 0x01000000) {
        nextHandle += 0x10;
        openWindows()[window_] = &page;
    }
    ~ProcessHost() override { openWindows().erase(window_); }
    ProcessHost(const ProcessHost&) = delete;
    ProcessHost& operator=(const ProcessHost&) = delete;

    HResult createChild(const std::string& name, const Guid& clsid, const Rect& rect,
                        std::span<const StoredSetting> settings, std::span<const std::uint8_t> stream,
                        Ref<Dispatch>& object) override {
        return createOwnChild(name, clsid, rect, settings, stream, object);
    }
    // Every child of this process is its own event source: nothing comes here.
    HResult advise(Dispatch*, Ref<Dispatch>, std::uint32_t&) override { return hr::NoInterface; }
    void unadvise(Dispatch*, std::uint32_t) override {}

    [[nodiscard]] std::int32_t windowHandle() const override { return window_; }
    [[nodiscard]] std::int32_t deviceContext() const override { return context_; }
    void changed() override {}

  private:
    std::int32_t window_;
    std::int32_t context_;
};

}  // namespace

std::unique_ptr<ControlHost> UserControl::makeHost(UserControl& page) {
    return std::make_unique<ProcessHost>(page);
}

std::optional<WindowSize> windowSize(std::int32_t window) {
    const auto& windows = openWindows();
    const auto it = windows.find(window);
    if (it == windows.end()) return std::nullopt;
    return WindowSize{it->second->width(), it->second->height()};
}

}  // namespace cab::fw
