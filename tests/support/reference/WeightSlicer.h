#pragma once

#include <cstddef>
#include <vector>

namespace reference
{
// Copies the kept part of a full weight list into a reduced one, front to back.
class WeightSlicer
{
public:
    explicit WeightSlicer(const std::vector<double>& source) : source_(source) {}

    // A row-major matrix of `rows` x `columns` (plus `rows` bias values when `bias`):
    // keeps its top-left keptRows x keptColumns block and the first keptRows biases.
    void slice(int columns, int rows, int keptColumns, int keptRows, bool bias);
    // Copies the next `count` values unchanged.
    void copy(std::size_t count);

    std::size_t position() const { return position_; }
    std::vector<double> result() const { return result_; }

private:
    double next();

    const std::vector<double>& source_;
    std::size_t position_ = 0;
    std::vector<double> result_;
};
} // namespace reference
