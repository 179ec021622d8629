#pragma once
// Saves a variable at construction and writes the saved value back when the scope ends.

template <class T> class keeper {
public:
    explicit keeper(T& variable) : where(&variable), saved(variable) {}
    // Saves the variable, then sets it to `value` for the scope.
    keeper(T& variable, const T& value) : where(&variable), saved(variable) { variable = value; }
    keeper(const keeper&) = delete;
    keeper& operator=(const keeper&) = delete;
    ~keeper() { *where = saved; }

private:
    T* where;
    T saved;
};
