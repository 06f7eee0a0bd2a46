/*
 * Walks a full weight list with one cursor and appends the kept values, so calls must follow the
 * order of the list.
 */
#include "reference/WeightSlicer.h"

#include <stdexcept>

namespace reference
{
double WeightSlicer::next()
{
    if (position_ >= source_.size())
        throw std::runtime_error("reference: slicing ran past the end of the weight list");
    return source_[position_++];
}

void WeightSlicer::slice(int columns, int rows, int keptColumns, int keptRows, bool bias)
{
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
        {
            // Read even when dropped, to keep the cursor aligned: 3 columns by 2 rows cut to 2 by
            // 1 keeps values 0 and 1 but moves on by 6.
            const double value = next();
            if (r < keptRows && c < keptColumns)
                result_.push_back(value);
        }
    if (bias)
        for (int r = 0; r < rows; ++r)
        {
            const double value = next();
            if (r < keptRows)
                result_.push_back(value);
        }
}

void WeightSlicer::copy(std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        result_.push_back(next());
}
} // namespace reference
