#pragma once

#include <windows.h>

#include <ocidl.h>

#include <atomic>
#include <utility>
#include <vector>

namespace cab::com {

// One outgoing interface of an object (its events): the sinks advised to it, each held as the
// IDispatch its events are invoked on.
class ConnectionPoint final : public IConnectionPoint {
  public:
    // `owner` is not counted: it owns this point and detaches it before it goes.
    ConnectionPoint(IConnectionPointContainer* owner, const IID& events);

    void detach() { owner_ = nullptr; }
    [[nodiscard]] const IID& events() const { return events_; }
    // The sinks in the order they came, for raising an event.
    [[nodiscard]] std::vector<IDispatch*> sinks() const;
    [[nodiscard]] std::size_t count() const { return sinks_.size(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override;
    HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** out) override;
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** out) override;

  private:
    ~ConnectionPoint();
    std::atomic<ULONG> refs_{1};
    IConnectionPointContainer* owner_;
    IID events_;
    DWORD nextCookie_ = 1;
    std::vector<std::pair<DWORD, IDispatch*>> sinks_;
};

// The enumeration of an object's one connection point.
[[nodiscard]] IEnumConnectionPoints* enumerationOf(IConnectionPoint* point);

}  // namespace cab::com
