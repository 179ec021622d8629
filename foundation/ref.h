#pragma once
// Reference-counted sharing. A body (rptr<T> for an object, arptr<T> for an array) owns what it holds and
// counts the handles on it; a handle (ref<T>, iref<T>, aref<T>) always points to a body, and an empty handle's
// body holds null. The last handle to go destroys the body and with it the object. Handles copy and compare by
// body, never by object. The counts are plain counters: not thread-safe. Bodies are small blocks
// (foundation/small_blocks.h): records, fields and locks make and drop one for every handle.
#include "foundation/ptr.h"
#include "foundation/small_blocks.h"

#include <cstddef>

// The counted part of a body.
class uref : public SmallBlockObject {
  public:
    uref() : refs(0) {}
    uref(const uref &) = delete;
    uref &operator=(const uref &) = delete;
    virtual ~uref() = default;

    unsigned refs;
};

// The body of a shared object.
template <class T> class rptr : public ptr<T>, public uref {
  public:
    explicit rptr(T *p = nullptr) : ptr<T>(p) {}
};

// The body of a shared array.
template <class T> class arptr : public aptr<T>, public uref {
  public:
    explicit arptr(T *p = nullptr) : aptr<T>(p) {}
};

// An untyped handle: one pointer to the counted part of a body.
class xref {
  public:
    // REQUIRES: `body` not null; the handle counts itself on it.
    explicit xref(uref *body) : body(body) { ++body->refs; }
    xref(const xref &other) : body(other.body) { ++body->refs; }
    // The new body is counted before the old one is released, so self-assignment is harmless.
    xref &operator=(const xref &other) {
        Rebind(other.body);
        return *this;
    }
    ~xref() { Drop(body); }

    // The number of handles on this handle's body.
    unsigned Shares() const { return body->refs; }
    bool SameBody(const xref &other) const { return body == other.body; }

  protected:
    void Rebind(uref *fresh) {
        ++fresh->refs;
        uref *old = body;
        body = fresh;
        Drop(old);
    }
    static void Drop(uref *b) {
        if (--b->refs == 0)
            delete b;
    }

    uref *body;
};

// A typed handle to an rptr<T> body.
template <class T> class ref : public xref {
  public:
    ref() : xref(new rptr<T>()) {}
    explicit ref(rptr<T> *body) : xref(body) {}

    T *Get() const { return static_cast<rptr<T> *>(body)->Get(); }
    T *operator->() const { return Get(); }
    T &operator*() const { return *Get(); }
    bool IsNull() const { return Get() == nullptr; }
    explicit operator bool() const { return Get() != nullptr; }

    friend bool operator==(const ref &a, const ref &b) { return a.SameBody(b); }
    friend bool operator!=(const ref &a, const ref &b) { return !a.SameBody(b); }
    // Against null the object is tested: an empty handle equals nullptr.
    friend bool operator==(const ref &a, std::nullptr_t) { return a.IsNull(); }
    friend bool operator!=(const ref &a, std::nullptr_t) { return !a.IsNull(); }
};

// A handle that also makes the body for a fresh object.
template <class T> class iref : public ref<T> {
  public:
    iref() = default;
    // Takes a fresh object over in a new body. Explicit: a handle made by accident would delete the object.
    explicit iref(T *fresh) : ref<T>(MakeBody(fresh)) {}
    explicit iref(rptr<T> *body) : ref<T>(body) {}

    // Unless `fresh` is already the target: releases the old body and puts `fresh` in a new one (count 1).
    iref &operator=(T *fresh) {
        if (fresh != this->Get())
            this->Rebind(MakeBody(fresh));
        return *this;
    }

  private:
    // The object is ours from the call on: should the body not be made, it is deleted, not leaked.
    static rptr<T> *MakeBody(T *fresh) {
        try {
            return new rptr<T>(fresh);
        } catch (...) {
            ptr<T> drop(fresh);
            throw;
        }
    }
};

// A handle to an arptr<T> body (a shared array). aref<char>, the shared text, is specialised in text.h.
template <class T> class aref : public xref {
  public:
    aref() : xref(new arptr<T>()) {}
    explicit aref(arptr<T> *body) : xref(body) {}
    // Takes an array made with new[] over as the body's content.
    static aref Adopt(T *array) { return aref(new arptr<T>(array)); }

    T *Get() const { return static_cast<arptr<T> *>(body)->Get(); }
    T &operator[](std::ptrdiff_t i) const { return Get()[i]; }
    bool IsNull() const { return Get() == nullptr; }

    friend bool operator==(const aref &a, const aref &b) { return a.SameBody(b); }
    friend bool operator!=(const aref &a, const aref &b) { return !a.SameBody(b); }
};

template <> class aref<char>;
