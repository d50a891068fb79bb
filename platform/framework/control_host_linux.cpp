// Our Linux platform's host of a page: numbered handles, every child an object of this process.
#include "platform/framework/user_control.h"

namespace cab::fw {
namespace {

// Window handles of our pages: distinct per page, and distinct from the host's own window.
std::int32_t nextHandle = 0x00020010;

class ProcessHost final : public ControlHost {
  public:
    ProcessHost() : window_(nextHandle), context_(nextHandle + 0x01000000) { nextHandle += 0x10; }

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

std::unique_ptr<ControlHost> UserControl::makeHost(UserControl&) {
    return std::make_unique<ProcessHost>();
}

}  // namespace cab::fw
