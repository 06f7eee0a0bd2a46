// Portable variants of the A2 kernels: plain C++ with fixed loop bounds over short runs
// of frames, which the compiler vectorises for the build's baseline instruction set.
// They define the reference behaviour that the wide variants must match.

#include "A2FastKernels.h"

#include <algorithm>

namespace nam::wavenet::a2_fast
{
namespace
{

// Frames per run: CH x run accumulators should fill, not overflow, the sixteen 128-bit
// registers of the baseline (measured on Zen 3 at x86-64-v2).
template <int CH>
constexpr int portable_frame_run = CH == 8 ? 4 : 8;

// Rounds up to whole runs, since the planar kernels below have no scalar tail: with three channels
// 5 frames become 8, with eight channels 9 become 12.
template <int CH>
constexpr int round_up_to_run (int frames)
{
    constexpr int run = portable_frame_run<CH>;
    // A run that divides the group never rounds further than the group does, so the extra frames
    // stay inside the padding that planar buffers carry.
    static_assert (kernel_frame_group % run == 0);
    return (frames + run - 1) / run * run;
}

// Sums bias, taps and mixin in local accumulators, run by run, then writes z and adds it to
// head_inputs. Because head_inputs accumulates over the layers, the caller must clear it before
// the first layer of a block.
template <int CH, int K>
void conv_portable (const ConvArgs& args)
{
    constexpr int G = portable_frame_run<CH>;
    const int frames = round_up_to_run<CH> (args.frames);
    for (int t0 = 0; t0 < frames; t0 += G)
    {
        float acc[CH][G];
        for (int o = 0; o < CH; ++o)
            for (int f = 0; f < G; ++f)
                acc[o][f] = args.bias[o];

        for (int j = 0; j < K; ++j)
        {
            for (int i = 0; i < CH; ++i)
            {
                // The tap pointer already includes the dilation, and the ring's mirror keeps the
                // run contiguous, so t0 needs no wrap.
                const float* h = args.taps[j] + i * args.history_stride + t0;
                // Start of the weight column for tap j and input i: with three channels, tap 2 and
                // input 1 start at (2 * 3 + 1) * 3 = 21, and w[0] to w[2] feed the three outputs.
                const float* w = args.weights + (j * CH + i) * CH;
                for (int o = 0; o < CH; ++o)
                    for (int f = 0; f < G; ++f)
                        acc[o][f] += w[o] * h[f];
            }
        }

        for (int o = 0; o < CH; ++o)
        {
            float* z = args.z + o * args.stride + t0;
            float* head = args.head_inputs + o * args.stride + t0;
            for (int f = 0; f < G; ++f)
            {
                float v = acc[o][f] + args.mixin[o] * args.block_input[t0 + f];
                // NaN fails the comparison and passes through unchanged; -2 becomes -0.02.
                v = v < 0.0f ? v * leaky_relu_slope : v;
                z[f] = v;
                head[f] += v;
            }
        }
    }
}

// Needs the z that the same layer's convolution has just written. The residual is overwritten
// here, so the layer's input must already have been appended to its history.
template <int CH>
void layer1x1_portable (const Layer1x1Args& args)
{
    constexpr int G = portable_frame_run<CH>;
    const int frames = round_up_to_run<CH> (args.frames);
    for (int t0 = 0; t0 < frames; t0 += G)
    {
        float acc[CH][G];
        for (int o = 0; o < CH; ++o)
            for (int f = 0; f < G; ++f)
                acc[o][f] = args.bias[o];
        for (int i = 0; i < CH; ++i)
        {
            const float* z = args.z + i * args.stride + t0;
            for (int o = 0; o < CH; ++o)
                for (int f = 0; f < G; ++f)
                    acc[o][f] += args.weights[i * CH + o] * z[f];
        }
        for (int o = 0; o < CH; ++o)
        {
            float* x = args.residual + o * args.stride + t0;
            for (int f = 0; f < G; ++f)
                x[f] += acc[o][f];
        }
    }
}

// Stores one output frame of a frame-major layer into the next layer's history.
template <int L>
void store_in_ring (const FrameRing& ring, int frame, const float* values)
{
    std::copy_n (values, L, ring.frames + frame * L);
    // Repeats an early frame behind the ring, as frame 3 of 64 also goes to 67; without it a run
    // reading past the ring's end would meet stale values.
    if (frame < ring.mirrored)
        std::copy_n (values, L, ring.frames + (ring.capacity + frame) * L);
}

// Frame-major: a whole layer frame by frame, the channel loops vectorised by the compiler.
template <int CH, int K>
void block_layer_portable (const FrameBlockLayerArgs& args)
{
    constexpr int L = frame_floats<CH>;
    for (int t = 0; t < args.frames; ++t)
    {
        float z[L];
        for (int o = 0; o < L; ++o)
            z[o] = args.conv_bias[o];
        for (int j = 0; j < K; ++j)
        {
            // Advancing by t may run past the ring's capacity, where the mirrored frames continue
            // the run.
            const float* h = args.taps[j] + t * L;
            for (int i = 0; i < CH; ++i)
            {
                const float* column = args.conv_columns + (j * CH + i) * L;
                for (int o = 0; o < L; ++o)
                    z[o] += column[o] * h[i];
            }
        }

        float* head = args.head_inputs + t * L;
        for (int o = 0; o < L; ++o)
        {
            float v = z[o] + args.mixin[o] * args.block_input[t];
            v = v < 0.0f ? v * leaky_relu_slope : v;
            z[o] = v;
            head[o] += v;
        }
        // The last layer has no next history, but its z has already joined the head inputs, so
        // only the residual output is skipped.
        if (args.next.frames == nullptr)
            continue;

        // The last tap has no delay, so it points at the layer's own input for this frame, which
        // is the residual to add.
        const float* x = args.taps[K - 1] + t * L;
        float output[L];
        for (int o = 0; o < L; ++o)
            output[o] = args.layer1x1_bias[o];
        for (int i = 0; i < CH; ++i)
            for (int o = 0; o < L; ++o)
                output[o] += args.layer1x1_columns[i * L + o] * z[i];
        for (int o = 0; o < L; ++o)
            output[o] += x[o];
        // The mask wraps correctly only for a power-of-two capacity: with 64 frames, position 62
        // plus t = 3 gives 65 & 63 = 1.
        store_in_ring<L> (args.next, (args.next_write + t) & (args.next.capacity - 1), output);
    }
}

// Writes whole runs, so output needs room for the rounded-up frame count, not just args.frames.
template <int CH>
void head_portable (const HeadArgs& args)
{
    constexpr int G = portable_frame_run<CH>;
    const int frames = round_up_to_run<CH> (args.frames);
    for (int t0 = 0; t0 < frames; t0 += G)
    {
        float y[G];
        for (int f = 0; f < G; ++f)
            y[f] = args.bias;
        // Float addition depends on order, so swapping these loops could change the result; the
        // AVX2 head walks taps and channels the same way.
        for (int j = 0; j < head_kernel_size; ++j)
            for (int i = 0; i < CH; ++i)
            {
                const float w = args.weights[j * CH + i];
                // Head taps are one frame apart: in a run of eight starting at t0 = 0, tap 15
                // reads frames 15 to 22.
                const float* h = args.history + i * args.history_stride + t0 + j;
                for (int f = 0; f < G; ++f)
                    y[f] += w * h[f];
            }
        for (int f = 0; f < G; ++f)
            args.output[t0 + f] = y[f] * args.scale;
    }
}

} // namespace

// Fills KernelSet by position, so the entries must follow its member order. A threshold of 0 means
// no block is short enough for the single-frame network, which is why its pointer can be null.
template <int CH>
KernelSet<CH> portable_kernels()
{
    if constexpr (planar_layout<CH>)
        return { &conv_portable<CH, 6>, &conv_portable<CH, 15>, &layer1x1_portable<CH>, nullptr, nullptr, &head_portable<CH>, nullptr, 0, nullptr };
    else
        return { nullptr,          nullptr, nullptr, &block_layer_portable<CH, 6>, &block_layer_portable<CH, 15>, &head_portable<CH>,
                 &append_frames_to_planar_ring<CH>, 0, nullptr };
}

// The template body is visible only in this unit, so each width that other units link against
// needs its own instantiation here.
template KernelSet<3> portable_kernels<3>();
template KernelSet<8> portable_kernels<8>();

} // namespace nam::wavenet::a2_fast
