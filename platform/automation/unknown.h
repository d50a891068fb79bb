#pragma once

#include <cassert>
#include <cstdint>
#include <utility>

#include "platform/automation/guid.h"
#include "platform/automation/hresult.h"

namespace cab {

// The root of every object that crosses a seam: counted references and interface queries.
// The count is observable so tests can check who holds what.
class Unknown {
  public:
    Unknown() = default;
    Unknown(const Unknown&) = delete;
    Unknown& operator=(const Unknown&) = delete;

    std::uint32_t addRef() { return ++refs_; }
    std::uint32_t release() {
        assert(refs_ > 0);
        const std::uint32_t left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    [[nodiscard]] std::uint32_t refCount() const { return refs_; }

    // Returns the object seen as the interface `iid` (not add-ref'ed) or nullptr.
    [[nodiscard]] virtual void* queryInterface(const Guid& iid);

  protected:
    virtual ~Unknown() = default;

  private:
    std::uint32_t refs_ = 0;
};

// IUnknown's own identity.
inline const Guid IID_IUnknown = Guid::of("{00000000-0000-0000-C000-000000000046}");

// An owning, counted reference. Moves leave the source empty; copies add a reference.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    explicit Ref(T* p) : p_(p) {
        if (p_) p_->addRef();
    }
    Ref(const Ref& o) : Ref(o.p_) {}
    Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U>
    Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.get())) {}
    ~Ref() { reset(); }

    // Takes over a reference that was already counted for the caller (an out-pointer of a call).
    static Ref adopt(T* p) {
        Ref r;
        r.p_ = p;
        return r;
    }

    Ref& operator=(const Ref& o) {
        if (this != &o) Ref(o).swap(*this);
        return *this;
    }
    Ref& operator=(Ref&& o) noexcept {
        Ref(std::move(o)).swap(*this);
        return *this;
    }
    Ref& operator=(std::nullptr_t) {
        reset();
        return *this;
    }

    // Hands the counted pointer to the caller, leaving this empty.
    [[nodiscard]] T* detach() { return std::exchange(p_, nullptr); }

    void reset() {
        if (T* p = std::exchange(p_, nullptr)) p->release();
    }
    void swap(Ref& o) noexcept { std::swap(p_, o.p_); }

    [[nodiscard]] T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.p_ == b.p_; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.p_ == nullptr; }

  private:
    T* p_ = nullptr;
};

template <class T, class... Args>
Ref<T> makeRef(Args&&... args) {
    return Ref<T>(new T(std::forward<Args>(args)...));
}

// Asks `from` for interface `iid` and hands it out as a reference of type T.
template <class T>
Ref<T> queryAs(Unknown* from, const Guid& iid) {
    if (!from) return nullptr;
    return Ref<T>(static_cast<T*>(from->queryInterface(iid)));
}

}  // namespace cab
