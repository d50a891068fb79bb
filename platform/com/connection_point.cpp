/*
 * Keeps the event sinks behind one connection point and hands that point out through a one-item
 * enumerator. Advise stores a sink under a fresh cookie, Unadvise finds it by that cookie, and
 * whoever raises an event walks the copy that sinks() returns. Each stored sink owns one
 * reference, taken in Advise and given back by Unadvise or the destructor.
 */
#include "platform/com/connection_point.h"

#include <olectl.h>

namespace cab::com {

ConnectionPoint::ConnectionPoint(IConnectionPointContainer* owner, const IID& events)
    : owner_(owner), events_(events) {}

ConnectionPoint::~ConnectionPoint() {
    for (auto& [cookie, sink] : sinks_) sink->Release();
}

// The pointers are borrowed: no reference is added for the caller, so one stays good only while
// its sink is advised.
std::vector<IDispatch*> ConnectionPoint::sinks() const {
    std::vector<IDispatch*> out;
    for (const auto& [cookie, sink] : sinks_) out.push_back(sink);
    return out;
}

HRESULT STDMETHODCALLTYPE ConnectionPoint::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid != ::IID_IUnknown && iid != ::IID_IConnectionPoint) return E_NOINTERFACE;
    AddRef();
    *out = static_cast<IConnectionPoint*>(this);
    return S_OK;
}

ULONG STDMETHODCALLTYPE ConnectionPoint::Release() {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
}

HRESULT STDMETHODCALLTYPE ConnectionPoint::GetConnectionInterface(IID* iid) {
    if (!iid) return E_POINTER;
    *iid = events_;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** out) {
    if (!out) return E_POINTER;
    *out = owner_;
    // After detach() there is no owner, so the caller gets null together with the failure.
    if (!owner_) return E_UNEXPECTED;
    owner_->AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
    if (!sink || !cookie) return E_POINTER;
    *cookie = 0;
    // A sink answers the events' own interface; a late-bound sink answers IDispatch.
    IDispatch* dispatch = nullptr;
    // The events' own interface is stored as an IDispatch*, so it has to derive from IDispatch.
    // The query that succeeds has already counted the reference the table keeps; no AddRef
    // follows.
    if (FAILED(sink->QueryInterface(events_, reinterpret_cast<void**>(&dispatch))) &&
        FAILED(sink->QueryInterface(::IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
        return CONNECT_E_CANNOTCONNECT;
    *cookie = nextCookie_++;
    // Cookies start at 1, so the 0 written on entry stands for no connection.
    sinks_.emplace_back(*cookie, dispatch);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ConnectionPoint::Unadvise(DWORD cookie) {
    for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
        if (it->first != cookie) continue;
        IDispatch* sink = it->second;
        // The entry goes before Release, which can run the sink's own code and lead back into this
        // table. The erase ends `it`, hence the copied pointer.
        sinks_.erase(it);
        sink->Release();
        return S_OK;
    }
    return CONNECT_E_NOCONNECTION;
}

HRESULT STDMETHODCALLTYPE ConnectionPoint::EnumConnections(IEnumConnections** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
}

namespace {

// at_ is 0 before the single point and 1 past it. The counted reference keeps the point alive as
// long as the enumerator.
class OnePoint final : public IEnumConnectionPoints {
  public:
    explicit OnePoint(IConnectionPoint* point, ULONG at = 0) : point_(point), at_(at) { point_->AddRef(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (iid != ::IID_IUnknown && iid != ::IID_IEnumConnectionPoints) return E_NOINTERFACE;
        AddRef();
        *out = static_cast<IEnumConnectionPoints*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    // A fresh enumerator asked for 3 gives 1 point and S_FALSE, and the next call gives 0. The
    // caller must release the point it receives.
    HRESULT STDMETHODCALLTYPE Next(ULONG count, IConnectionPoint** points, ULONG* fetched) override {
        if (!points) return E_POINTER;
        ULONG given = 0;
        if (count > 0 && at_ == 0) {
            points[0] = point_;
            point_->AddRef();
            at_ = 1;
            given = 1;
        }
        if (fetched) *fetched = given;
        return given == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
        at_ = std::min<ULONG>(1, at_ + count);
        return at_ == 1 && count > 0 ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override {
        at_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumConnectionPoints** out) override {
        if (!out) return E_POINTER;
        *out = new OnePoint(point_, at_);
        return S_OK;
    }

  private:
    ~OnePoint() { point_->Release(); }
    std::atomic<ULONG> refs_{1};
    IConnectionPoint* point_;
    ULONG at_;
};

}  // namespace

// The new enumerator starts with a count of 1, which belongs to the caller.
IEnumConnectionPoints* enumerationOf(IConnectionPoint* point) {
    return new OnePoint(point);
}

}  // namespace cab::com
