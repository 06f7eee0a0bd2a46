#pragma once

// The inner kernels of the A2 fast model: what they read and write, shared by the model
// (A2FastModel.cpp) and the portable and AVX2/FMA variants (A2FastKernelsPortable.cpp,
// A2FastKernelsAvx2.cpp, A2FrameKernelsAvx2.cpp), each of which hands the model its
// kernels as one KernelSet.
//
// Layouts. Two ways of laying out a run of ch-channel frames serve the two widths:
//
// - planar (three channels): one row of floats per channel, frames contiguous along the
//   row, rows a fixed stride apart. A kernel multiplies a broadcast weight by eight
//   consecutive frames of one channel, which keeps the FMA lanes full with only three
//   channels. The head of both widths uses it too.
// - frame-major (eight channels): the eight channels of one frame together, frame after
//   frame. A frame then fills one vector of output channels, so a kernel multiplies a
//   weight column by one broadcast history value, twelve frames side by side; and one
//   frame of a history is one 32-byte load, what a single frame needs (planar, it would
//   spread over eight cache lines).
//
// Planar block kernels work on whole groups of frames (at most kernel_frame_group): the
// planar block buffers and histories carry padding for the frames past the block's end,
// whose results are never read back. Frame-major kernels work on exact frame counts.

#include <cstddef>

// The AVX2/FMA kernels are compiled per function with a target attribute, which needs
// GCC or Clang on x86-64.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define PELORIN_A2_HAS_AVX2_KERNELS 1
#define PELORIN_A2_AVX2 __attribute__ ((target ("avx2,fma")))
#define PELORIN_A2_AVX2_INLINE __attribute__ ((target ("avx2,fma"), always_inline)) inline
#else
#define PELORIN_A2_HAS_AVX2_KERNELS 0
#endif

namespace nam::wavenet::a2_fast
{

// Frames per vector group of the planar kernels; planar buffers are padded to a multiple of it.
constexpr int kernel_frame_group = 8;

constexpr int round_up_to_group (int frames)
{
    return (frames + kernel_frame_group - 1) / kernel_frame_group * kernel_frame_group;
}

constexpr float leaky_relu_slope = 0.01f;

constexpr int max_kernel_size = 15;

constexpr int head_kernel_size = 16;

// Whether the histories of CH channels are planar (true) or frame-major.
template <int CH>
constexpr bool planar_layout = CH < 8;

// Floats per frame of a frame-major buffer, and lanes of the single-frame path's weight
// columns: CH rounded up to a vector of four or eight.
template <int CH>
constexpr int frame_floats = CH <= 4 ? 4 : 8;

// Planar: one layer's dilated convolution with its mixin, activation and head accumulation:
//   z[o][t] = leaky(bias[o] + sum_j sum_i W_j(o, i) * tap_j[i][t] + mixin[o] * input[t])
//   head_inputs[o][t] += z[o][t]
struct ConvArgs
{
    const float* weights;                 // K matrices of CH x CH, tap-major, each column-major
    const float* bias;                    // CH
    const float* mixin;                   // CH
    const float* taps[max_kernel_size];   // per tap, channel 0 of the block's run in the history
    int history_stride;                   // floats between channel rows of the history
    const float* block_input;             // the block's input samples
    float* z;                             // CH rows: the activated layer output
    float* head_inputs;                   // CH rows: the head accumulator
    int stride;                           // floats between channel rows of z and head_inputs
    int frames;
};

// Planar: the residual update: residual[o][t] += bias[o] + sum_i W(o, i) * z[i][t].
struct Layer1x1Args
{
    const float* weights; // CH x CH, column-major
    const float* bias;    // CH
    const float* z;       // CH rows
    float* residual;      // CH rows, updated in place
    int stride;           // floats between channel rows of z and residual
    int frames;
};

// A frame-major ring of `capacity` frames whose first `mirrored` frames repeat after it,
// so that a run of frames can be read without a wrap test.
struct FrameRing
{
    float* frames = nullptr;
    int capacity = 0;
    int mirrored = 0;
};

// Frame-major: a whole layer over a block, the convolution, mixin, activation and head
// accumulation of ConvArgs followed by the layer1x1 of Layer1x1Args, frame by frame in
// registers. Every weight vector is a column of frame_floats<CH> floats. The layer's
// input is its own history (tap K - 1 reads it); its output goes straight into the next
// layer's history.
struct FrameBlockLayerArgs
{
    const float* conv_columns;            // K x CH columns: (tap j, input i) at (j * CH + i) * frame_floats
    const float* conv_bias;
    const float* mixin;
    const float* layer1x1_columns;        // CH columns: input i at i * frame_floats
    const float* layer1x1_bias;
    const float* taps[max_kernel_size];   // per tap, the history frame that the block's first frame reads
    const float* block_input;
    float* head_inputs;                   // frames x frame_floats
    FrameRing next;                       // the next layer's history; frames null for the last layer, whose output nobody reads
    int next_write;                       // where the block's first output frame goes in it
    int frames;
};

// The array head: output[t] = scale * (bias + sum over tap j, then channel i, of
// W(j, i) * history[i][t + j]); the terms are added in exactly that order, each product
// rounded before it is added. The history is planar.
struct HeadArgs
{
    const float* weights; // 16 x CH, tap-major: W(j, i) at j * CH + i
    float bias;
    float scale;
    const float* history; // channel 0 of the history, at the frame that tap 0 reads for frame 0
    int history_stride;   // floats between channel rows of the history
    float* output;
    int frames;
};

// A planar ring: rows of stride floats, capacity frames each, whose first `mirrored`
// frames repeat after the ring so that a run of frames can be read without a wrap test.
struct PlanarRing
{
    float* rows = nullptr;
    int stride = 0;
    int mirrored = 0;
};

// Appends n frames of a frame-major block (frame_floats<CH> floats per frame) to a planar
// ring at `write`, mirroring what lands among its first frames; returns the new write
// position. The reference for the wide variant, and its way with a block's odd frames.
template <int CH>
int append_frames_to_planar_ring (const PlanarRing& ring, int capacity, int write, const float* block, int n)
{
    constexpr int L = frame_floats<CH>;
    for (int t = 0; t < n; ++t)
    {
        const int frame = (write + t) & (capacity - 1);
        for (int c = 0; c < CH; ++c)
        {
            const float value = block[t * L + c];
            ring.rows[c * ring.stride + frame] = value;
            if (frame < ring.mirrored)
                ring.rows[c * ring.stride + capacity + frame] = value;
        }
    }
    return (write + n) & (capacity - 1);
}

// One layer as the single-frame path sees it: its weights as columns of frame_floats<CH>
// lanes, its history and its write position (the one every path advances).
struct FrameLayer
{
    const float* conv_columns;   // as in FrameBlockLayerArgs
    const float* conv_bias;
    const float* mixin;
    const float* layer1x1_columns;
    const float* layer1x1_bias;
    FrameRing ring;              // the history when it is frame-major (eight channels)
    PlanarRing planar;           // the history when it is planar (three channels)
    int kernel_size;
    int dilation;
    int capacity;                // of whichever history, a power of two
    int write;                   // frame index of the next write
};

// Short blocks run the whole network one frame at a time: each frame goes through the
// 23 layers with its residual in registers, then through the head, before the next
// frame starts (the block kernels would waste most of their vectors on it).
struct FrameNetworkArgs
{
    FrameLayer* layers;          // a2_layer_count of them; their write positions advance
    const float* rechannel;      // frame_floats
    const float* head_weights;   // as in HeadArgs
    float head_bias;
    float head_scale;
    PlanarRing head;             // the head's history
    int head_capacity;
    int* head_write;
    const float* block_input;
    float* block_output;
    int frames;
};

template <int CH>
struct KernelSet
{
    // Planar block kernels (planar_layout<CH>), else null.
    void (*conv6) (const ConvArgs&);
    void (*conv15) (const ConvArgs&);
    void (*layer1x1) (const Layer1x1Args&);
    // Frame-major block kernels (! planar_layout<CH>), else null.
    void (*block_layer6) (const FrameBlockLayerArgs&);
    void (*block_layer15) (const FrameBlockLayerArgs&);
    void (*head) (const HeadArgs&);
    // Appends a frame-major block of head inputs to the planar head history (! planar_layout<CH>), else null.
    int (*append_head_frames) (const PlanarRing& ring, int capacity, int write, const float* block, int frames);
    // Blocks of fewer frames than frame_network_below run this instead (0: never).
    int frame_network_below;
    void (*frame_network) (const FrameNetworkArgs&);
};

// The kernels of each level for CH = 3 and 8 (A2FastKernelsPortable.cpp,
// A2FastKernelsAvx2.cpp).
template <int CH>
KernelSet<CH> portable_kernels();

#if PELORIN_A2_HAS_AVX2_KERNELS
template <int CH>
KernelSet<CH> avx2_kernels();

// The frame-major and single-frame AVX2 kernels (A2FrameKernelsAvx2.cpp): the block
// layer of eight channels for kernel sizes 6 and 15, the head append, and the
// single-frame network for CH = 3 and 8.
PELORIN_A2_AVX2 void block_layer6_avx2 (const FrameBlockLayerArgs& args);
PELORIN_A2_AVX2 void block_layer15_avx2 (const FrameBlockLayerArgs& args);
PELORIN_A2_AVX2 int append_head_frames_avx2 (const PlanarRing& ring, int capacity, int write, const float* block, int frames);
template <int CH>
PELORIN_A2_AVX2 void frame_network_avx2 (const FrameNetworkArgs& args);
#endif

} // namespace nam::wavenet::a2_fast
