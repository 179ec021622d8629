#pragma once
// A test element that records its constructions and destructions, to check who owns what and in which order
// things die.
#include <vector>

struct Counted {
    static int alive;
    static std::vector<int>& Deaths() {
        static std::vector<int> deaths;
        return deaths;
    }
    static void Reset() {
        alive = 0;
        Deaths().clear();
    }

    explicit Counted(int id = 0) : id(id) { ++alive; }
    Counted(const Counted& other) : id(other.id) { ++alive; }
    virtual ~Counted() {
        --alive;
        Deaths().push_back(id);
    }

    int id;
};

inline int Counted::alive = 0;
