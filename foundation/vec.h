#pragma once
// Growable vectors on the window-class library's BlockBuffer: vec<T> (values, as a rule pointers), ivec<T>
// (pointers that it may own), list<T> (an owning ivec with copying), and map<K,V> (unsorted key/value pairs).
// The storage is one contiguous array, sorted and searched in place; an element's address is valid only until
// the next insertion or deletion. Elements are moved as raw bytes, so T must be trivially copyable. None of
// these are thread-safe.
#include "platform/vtwc/blockbuffer.h"

#include <cstdint>
#include <cstdlib>
#include <type_traits>

// A three-way comparison of two elements (or of a key and an element), as qsort and bsearch take it.
using CompareFunc = int (*)(const void *a, const void *b);

template <class T> class vec {
  public:
    explicit vec(int growStep = 16) : buffer(sizeof(T), growStep) {
        static_assert(std::is_trivially_copyable<T>::value, "vec moves its elements as raw bytes");
    }
    vec(const vec &other) : buffer(sizeof(T), 16) { Append(other); }
    vec &operator=(const vec &other) {
        if (this != &other) {
            Delete(0, -1);
            Append(other);
        }
        return *this;
    }
    virtual ~vec() = default;

    // Removes the element at `index`; forwards to Delete(index, 1). Returns the number removed.
    virtual int Delete(int index) { return Delete(index, 1); }
    // Removes `count` elements from `from` (-1 or past the end: up to the end). Returns the number removed.
    virtual int Delete(int from, int count) { return buffer.DeleteBlocks(from, count); }
    // Makes room for one element at `pos` (-1 or beyond the count: at the end) and returns its index, or -1 when
    // the storage cannot grow (the vector is then unchanged). The new element's content is undefined.
    virtual int Insert(int pos) {
        if (pos < 0 || pos > buffer.count)
            pos = buffer.count;
        return buffer.InsertBlocks(nullptr, pos, 1) ? pos : -1;
    }

    int Count() const { return buffer.count; }
    // Room for `count` elements in all, so that a vector whose final size is known grows once; false when the
    // storage cannot grow (the vector is then unchanged).
    bool Reserve(int count) { return buffer.ReserveBlocks(count) != 0; }
    // REQUIRES: 0 <= index < Count().
    T &operator[](int index) { return Data()[index]; }
    const T &operator[](int index) const { return Data()[index]; }

    T *begin() { return Data(); }
    T *end() { return Data() + buffer.count; }
    const T *begin() const { return Data(); }
    const T *end() const { return Data() + buffer.count; }

    // Sorts the whole storage in place with qsort.
    void Sort(CompareFunc compare) {
        if (buffer.count > 1)
            std::qsort(buffer.data, static_cast<size_t>(buffer.count), sizeof(T), compare);
    }
    // Binary search (bsearch) for `key`; compare(key, element). The vector must be sorted by a matching order.
    // Returns the index of a match or -1.
    int Search(const void *key, CompareFunc compare) const {
        if (buffer.count == 0)
            return -1;
        const void *hit = std::bsearch(key, buffer.data, static_cast<size_t>(buffer.count), sizeof(T), compare);
        return hit ? static_cast<int>(static_cast<const T *>(hit) - Data()) : -1;
    }
    // Linear search: the index of the first element for which compare(key, element) is 0, or -1.
    int IndexOf(const void *key, CompareFunc compare) const {
        for (int i = 0; i < buffer.count; ++i)
            if (compare(key, Data() + i) == 0)
                return i;
        return -1;
    }

    // The default order: pointers compared as unsigned numbers, other values by value; 1, 0 or -1.
    // IndexOf(&p, DefaultCompare) finds the very pointer p.
    static int DefaultCompare(const void *a, const void *b) {
        const T &x = *static_cast<const T *>(a);
        const T &y = *static_cast<const T *>(b);
        if constexpr (std::is_pointer<T>::value) {
            uintptr_t ux = reinterpret_cast<uintptr_t>(x), uy = reinterpret_cast<uintptr_t>(y);
            return ux > uy ? 1 : ux < uy ? -1 : 0;
        } else {
            return y < x ? 1 : x < y ? -1 : 0;
        }
    }

    BlockBuffer buffer;

  protected:
    T *Data() { return reinterpret_cast<T *>(buffer.data); }
    const T *Data() const { return reinterpret_cast<const T *>(buffer.data); }

  private:
    void Append(const vec &other) {
        if (other.buffer.count)
            buffer.InsertBlocks(other.buffer.data, -1, other.buffer.count);
    }
};

// A vector of pointers that, when `owning` is set, deletes its elements as they leave it.
template <class T> class ivec : public vec<T *> {
    using base = vec<T *>;

  public:
    explicit ivec(bool owning = true, int growStep = 16) : base(growStep), owning(owning) {}
    ivec(const ivec &) = delete;
    ivec &operator=(const ivec &) = delete;
    ~ivec() override { Delete(0, -1); }

    using base::Delete;
    // Clamped: an empty vector or a negative `from` removes nothing and returns 0; `from` beyond the count is the
    // count; -1 or a count past the end reaches the end. When owning, destroys the elements in the range last
    // first, then removes the slots. Returns the number removed.
    int Delete(int from, int count) override {
        int n = base::Count();
        if (n == 0 || from < 0)
            return 0;
        if (from > n)
            from = n;
        if (count < 0 || count > n - from)
            count = n - from;
        if (owning) {
            for (int i = from + count - 1; i >= from; --i) {
                // Cleared first, so that a destructor looking back into this vector sees no dangling pointer.
                T *item = (*this)[i];
                (*this)[i] = nullptr;
                Destroy(item);
            }
        }
        return base::Delete(from, count);
    }
    // Inserts a null element; the index or -1.
    int Insert(int pos) override {
        int at = base::Insert(pos);
        if (at >= 0)
            (*this)[at] = nullptr;
        return at;
    }
    // Inserts `item` at `pos` (-1 or beyond the count: at the end); the index, or -1 when the storage cannot grow.
    // An owning vector takes `item` over only on success.
    virtual int Insert(int pos, T *item) {
        int at = base::Insert(pos);
        if (at >= 0)
            (*this)[at] = item;
        return at;
    }
    virtual int Add(T *item) { return Insert(-1, item); }
    // Stores `item` at `pos`; when owning, destroys the element that was there unless it is `item` or null. A
    // `pos` of -1 or not below the count inserts at the end. Returns the index, or -1.
    virtual int Replace(int pos, T *item) {
        if (pos < -1)
            return -1;
        if (pos == -1 || pos >= base::Count())
            return Insert(pos, item);
        T *old = (*this)[pos];
        (*this)[pos] = item;
        if (owning && old && old != item)
            Destroy(old);
        return pos;
    }

    bool owning;

  private:
    static void Destroy(T *item) {
        static_assert(sizeof(T) > 0, "an owning ivec must see the complete element type to delete it");
        delete item;
    }
};

// An owning vector (growth step 16) whose copies hold copies of the elements.
template <class T> class list : public ivec<T> {
  public:
    list() : ivec<T>(true, 16) {}
    // Each element copy-constructed into a new T (a null element stays null).
    list(const vec<T *> &source) : ivec<T>(true, 16) { AppendCopies(source); }
    list(const list &source) : ivec<T>(true, 16) { AppendCopies(source); }
    list &operator=(const vec<T *> &source) {
        if (static_cast<const vec<T *> *>(this) != &source) {
            this->Delete(0, -1);
            AppendCopies(source);
        }
        return *this;
    }
    list &operator=(const list &source) { return *this = static_cast<const vec<T *> &>(source); }

    // For lists of text: the three-way comparison of CompareTextLists (text.h).
    int Compare(const vec<T *> &other) const { return CompareTextLists(*this, other); }

  private:
    void AppendCopies(const vec<T *> &source) {
        for (int i = 0; i < source.Count(); ++i) {
            T *copy = source[i] ? new T(*source[i]) : nullptr;
            if (this->Add(copy) < 0)
                delete copy;
        }
    }
};

// A key followed by its value.
template <class K, class V> struct assoc {
    assoc(const K &key, const V &value) : key(key), value(value) {}
    K key;
    V value;
};

// Unsorted key/value pairs in insertion order with linear lookup; keys compare with < (texts by TextCompare).
template <class K, class V> class map : public ivec<assoc<K, V>> {
  public:
    explicit map(bool owning = true, int growStep = 16) : ivec<assoc<K, V>>(owning, growStep) {}

    // Appends a new pair (duplicates are not checked); its index, or -1 when the storage cannot grow.
    int Add(const K &key, const V &value) {
        auto *pair = new assoc<K, V>(key, value);
        int at = ivec<assoc<K, V>>::Add(pair);
        if (at < 0)
            delete pair;
        return at;
    }
    using ivec<assoc<K, V>>::Add;

    // The value of the first pair whose key equals `key`, or null.
    V *Find(const K &key) {
        for (int i = 0; i < this->Count(); ++i) {
            assoc<K, V> *pair = (*this)[i];
            if (pair && !(pair->key < key) && !(key < pair->key))
                return &pair->value;
        }
        return nullptr;
    }
    const V *Find(const K &key) const { return const_cast<map *>(this)->Find(key); }
};
