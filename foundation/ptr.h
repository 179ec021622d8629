#pragma once
// Single owners: ptr<T> deletes its object, aptr<T> its array. Not copyable; ownership moves only explicitly.
#include <utility>

template <class T> class ptr {
public:
    ptr(T* p = nullptr) : p(p) {}
    ptr(const ptr&) = delete;
    ptr& operator=(const ptr&) = delete;
    ptr(ptr&& other) noexcept : p(other.Release()) {}
    ptr& operator=(ptr&& other) noexcept {
        if (this != &other)
            *this = other.Release();
        return *this;
    }
    ~ptr() { Destroy(p); }

    // Takes `q` over, deleting the old object first unless it is `q` itself.
    ptr& operator=(T* q) {
        if (q != p) {
            T* old = p;
            p = q;
            Destroy(old);
        }
        return *this;
    }

    T* Get() const { return p; }
    operator T*() const { return p; }
    T* operator->() const { return p; }
    T& operator*() const { return *p; }
    // Gives the object up without deleting it.
    T* Release() { return std::exchange(p, nullptr); }

protected:
    static void Destroy(T* q) {
        static_assert(sizeof(T) > 0, "ptr must see the complete type to delete it");
        delete q;
    }

    T* p;
};

template <class T> class aptr : public ptr<T> {
public:
    aptr(T* p = nullptr) : ptr<T>(p) {}
    aptr(aptr&& other) noexcept : ptr<T>(other.Release()) {}
    aptr& operator=(aptr&& other) noexcept {
        if (this != &other)
            *this = other.Release();
        return *this;
    }
    // Null once it has run, so the base's single delete sees nothing.
    ~aptr() { DestroyArray(std::exchange(this->p, nullptr)); }

    aptr& operator=(T* q) {
        if (q != this->p)
            DestroyArray(std::exchange(this->p, q));
        return *this;
    }

private:
    static void DestroyArray(T* q) {
        static_assert(sizeof(T) > 0, "aptr must see the complete type to delete it");
        delete[] q;
    }
};
