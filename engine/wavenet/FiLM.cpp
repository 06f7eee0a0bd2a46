/*
 * Scales, and optionally offsets, a signal with factors that a convolution computes from the
 * condition. Results land in a buffer sized by set_max_buffer_size, which must run before the
 * first block and bounds num_frames.
 */
#include "FiLM.h"

#include "engine/ModelMemory.h"

namespace nam::wavenet
{

FiLM::FiLM (int condition_size, int channels_, bool shift_, int groups)
    : conv (condition_size, channels_ * (shift_ ? 2 : 1), true, groups), shift (shift_), channels (channels_)
{
}

void FiLM::set_max_buffer_size (int size)
{
    conv.set_max_buffer_size (size);
    charge_block_buffer (channels);
    output = Eigen::MatrixXf::Zero (channels, size);
}

void FiLM::process (const ConstMatrixRef& x, const ConstMatrixRef& condition, int num_frames)
{
    conv.process (condition, num_frames);
    const auto& parameters = conv.get_output();
    const auto scale = parameters.topRows (channels).leftCols (num_frames);
    auto result = output.leftCols (num_frames);
    // With shift the convolution yields twice the channels: for 3 channels, rows 0 to 2 are the
    // scale and rows 3 to 5 the offset.
    if (shift)
        result = parameters.middleRows (channels, channels).leftCols (num_frames) + scale.cwiseProduct (x.leftCols (num_frames));
    else
        result = x.leftCols (num_frames).cwiseProduct (scale);
}

void FiLM::process_in_place (MatrixRef x, const ConstMatrixRef& condition, int num_frames)
{
    process (x, condition, num_frames);
    x.leftCols (num_frames) = output.leftCols (num_frames);
}

} // namespace nam::wavenet
