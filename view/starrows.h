#pragma once
// Stars to and from the records of a constellation table, through the engine's bulk scan and appender: field
// 201 is x, 202 y and 203 z, each written as the "%f" text of the coordinate and read back with atof and
// truncation toward zero.
#include "tables/table.h"
#include "view/stargroup.h"

#include <cstdint>

// Told now and then how many stars of how many are done, for showing the progress of long work.
class StarProgress {
  public:
    virtual ~StarProgress() = default;
    virtual void Done(uint32_t done, uint32_t total) = 0;
};

// While one lives, the progress of StoreStars and ReadStars calls made without a progress of their own goes to
// it: the view shows the progress of the loads and saves it asks for without the file functions knowing.
class StarProgressScope {
  public:
    explicit StarProgressScope(StarProgress *progress);
    ~StarProgressScope();
    StarProgressScope(const StarProgressScope &) = delete;
    StarProgressScope &operator=(const StarProgressScope &) = delete;

  private:
    StarProgress *previous;
};

// Sets a coordinate field to a value; false when the field does not take it.
using CoordinateWriter = bool (*)(Table::Field &field, double value);

// Appends every star of `stars`, in order, as a record of `table`: each coordinate through `write`, or as its
// "%f" text when none is given. False when a star could not be stored.
bool StoreStars(Table &table, vec<StarPoint *> &stars, StarProgress *progress = nullptr,
                CoordinateWriter write = nullptr);

// Appends a star for every record of `table`, from the first to the last, to `target`. REQUIRES: the table
// has the fields 201, 202 and 203. False only when the storage of stars could not grow (the stars read so far
// stay in `target`).
bool ReadStars(Table &table, ivec<StarPoint> &target, StarProgress *progress = nullptr);
