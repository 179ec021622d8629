#pragma once
// An object and its handle's body in one block. Records and their fields are made and dropped by the thousand,
// each behind one handle: one block instead of two, freed by one virtual call instead of two. The body owns the
// object as any body owns its own, and the object goes with the body.
#include "foundation/ref.h"

#include <utility>

template <class Base, class T> class SharedBody : public rptr<Base> {
  public:
    template <class... Args> explicit SharedBody(Args &&...args) : object(std::forward<Args>(args)...) {
        // Only now: had the object's constructor thrown, the body must not delete what was never made.
        this->p = &object;
    }
    // The object is a member, not a heap block: it goes with the body, after this.
    ~SharedBody() override { this->Release(); }

  private:
    T object;
};

// A handle on a new T, held as a Base, in a body of its own.
template <class Base, class T, class... Args> iref<Base> MakeShared(Args &&...args) {
    return iref<Base>(static_cast<rptr<Base> *>(new SharedBody<Base, T>(std::forward<Args>(args)...)));
}
