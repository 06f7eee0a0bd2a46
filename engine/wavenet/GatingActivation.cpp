/*
 * Turns columns of twice the channel count into gated or blended results, one frame at a time.
 * Each half is copied into scratch vectors and activated there, then the combination is written
 * over the first half, while the second half keeps its unactivated values. The scratch vectors are
 * members, so one object must not serve two threads at once.
 */
#include "GatingActivation.h"

#include <stdexcept>

namespace nam::wavenet
{

// The scratch vectors are sized here rather than on first use, so processing never allocates.
GatingActivation::GatingActivation (std::shared_ptr<activations::Activation> activation_,
                                    std::shared_ptr<activations::Activation> secondary_, int channels_)
    : activation (std::move (activation_)), secondary (std::move (secondary_)), channels (channels_)
{
    if (channels < 1)
        throw std::invalid_argument ("GatingActivation: number of input channels must be positive");
    first.resize (channels);
    second.resize (channels);
}

void GatingActivation::apply (Eigen::MatrixXf& z, int num_frames)
{
    for (int t = 0; t < num_frames; ++t)
    {
        // A column is contiguous in Eigen's default column-major layout, so with channels = 3 rows
        // 0 to 2 and 3 to 5 can be mapped as two plain vectors.
        float* column = z.col (t).data();
        first = Eigen::Map<Eigen::VectorXf> (column, channels);
        second = Eigen::Map<Eigen::VectorXf> (column + channels, channels);
        activation->apply (first.data(), channels);
        secondary->apply (second.data(), channels);
        Eigen::Map<Eigen::VectorXf> (column, channels) = first.cwiseProduct (second);
    }
}

BlendingActivation::BlendingActivation (std::shared_ptr<activations::Activation> activation_,
                                        std::shared_ptr<activations::Activation> secondary_, int channels_)
    : activation (std::move (activation_)), secondary (std::move (secondary_)), channels (channels_)
{
    activated.resize (std::max (channels, 0));
    alpha.resize (std::max (channels, 0));
    original.resize (std::max (channels, 0));
}

void BlendingActivation::apply (Eigen::MatrixXf& z, int num_frames)
{
    for (int t = 0; t < num_frames; ++t)
    {
        float* column = z.col (t).data();
        original = Eigen::Map<Eigen::VectorXf> (column, channels);
        activated = original;
        alpha = Eigen::Map<Eigen::VectorXf> (column + channels, channels);
        activation->apply (activated.data(), channels);
        secondary->apply (alpha.data(), channels);
        // An alpha of 0.25 with activated 0.8 and original 0.4 gives 0.25 * 0.8 + 0.75 * 0.4 =
        // 0.5.
        Eigen::Map<Eigen::VectorXf> (column, channels) =
            alpha.cwiseProduct (activated) + (Eigen::VectorXf::Ones (channels) - alpha).cwiseProduct (original);
    }
}

} // namespace nam::wavenet
