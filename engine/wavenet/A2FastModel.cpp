#include "A2FastModel.h"

#include "A2FastKernels.h"
#include "A2FastKernelsAvx2.h"
#include "A2FastKernelsPortable.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

// How a block runs. The block's input is rechannelled into the residual buffer; every
// layer appends its input (the residual) to its own history, convolves the history into
// z with the mixin and the activation, adds z to the head accumulator and updates the
// residual in place with its layer1x1; the head accumulator is appended to the head's
// history and convolved into the output.
//
// Every history is a power-of-two ring per channel followed by a mirror of its first
// frames, so that each tap reads the block's frames as one contiguous run without a
// test for the wrap: a layer's ring mirrors as many frames as a slice holds, the head's
// 15 more because its 16 taps read one run of n + 15 frames. Appending mirrors only the
// frames it wrote, so a block costs the same whatever the maximum buffer size.

namespace nam::wavenet::a2_fast
{
namespace
{

// Cache-line aligned storage, so that block rows start on a line and the eight-frame
// loads of the block buffers never split one.
template <typename T>
struct CacheLineAllocator
{
    using value_type = T;
    static constexpr std::align_val_t alignment { 64 };

    CacheLineAllocator() = default;
    template <typename U>
    CacheLineAllocator (const CacheLineAllocator<U>&) noexcept {}

    T* allocate (size_t count) { return static_cast<T*> (::operator new (count * sizeof (T), alignment)); }
    void deallocate (T* pointer, size_t) noexcept { ::operator delete (pointer, alignment); }

    template <typename U>
    bool operator== (const CacheLineAllocator<U>&) const noexcept { return true; }
};

using FloatVector = std::vector<float, CacheLineAllocator<float>>;

// Rows of 16 floats (one cache line) granularity.
constexpr int round_up_to_line (int floats)
{
    return (floats + 15) / 16 * 16;
}

constexpr int smallest_power_of_two_at_least (int value)
{
    int capacity = 1;
    while (capacity < value)
        capacity *= 2;
    return capacity;
}

// The most frames that one pass through the layers handles. Longer blocks run in slices
// of this size, and every buffer and history is sized for it rather than for the whole
// block, so a large maximum buffer size costs no cache footprint (measured on Zen 3).
constexpr int max_slice_frames = 512;

// Sum of the 23 history lengths (6331) plus the head's 16 taps.
constexpr int a2_warm_up_samples()
{
    int total = head_kernel_size;
    for (int layer = 0; layer < a2_layer_count; ++layer)
        total += (a2_kernel_sizes[layer] - 1) * a2_dilations[layer];
    return total;
}
static_assert (a2_warm_up_samples() == 6347);

// Reads the weight list front to back with the model's own messages.
class WeightReader
{
public:
    explicit WeightReader (const std::vector<float>& weightList) : weights (weightList) {}

    float next()
    {
        if (position >= weights.size())
            throw std::runtime_error ("A2FastModel: weight stream exhausted");
        return weights[position++];
    }

    void expect_end() const
    {
        if (position != weights.size())
            throw std::runtime_error ("A2FastModel: weight stream has " + std::to_string (weights.size() - position) + " trailing bytes");
    }

private:
    const std::vector<float>& weights;
    size_t position = 0;
};

// A ring of `capacity` frames per channel row, with the first `mirrored` frames repeated
// after it. Writes n frames of every channel at `write` (wrapping), mirrors what it wrote
// and returns the new write position.
int append_to_ring (float* ring, int ring_stride, int capacity, int mirrored, int write,
                    const float* block, int block_stride, int channels, int n)
{
    if (n < kernel_frame_group)
    {
        // A few frames: element by element beats a library call per run.
        for (int t = 0; t < n; ++t)
        {
            const int frame = (write + t) & (capacity - 1);
            for (int c = 0; c < channels; ++c)
            {
                const float value = block[c * block_stride + t];
                ring[c * ring_stride + frame] = value;
                if (frame < mirrored)
                    ring[c * ring_stride + capacity + frame] = value;
            }
        }
        return (write + n) & (capacity - 1);
    }

    const int first = std::min (n, capacity - write);
    const int wrapped = n - first;
    for (int c = 0; c < channels; ++c)
    {
        float* row = ring + c * ring_stride;
        const float* source = block + c * block_stride;
        std::memcpy (row + write, source, sizeof (float) * static_cast<size_t> (first));
        if (wrapped > 0)
            std::memcpy (row, source + first, sizeof (float) * static_cast<size_t> (wrapped));
        if (write < mirrored)
            std::memcpy (row + capacity + write, row + write, sizeof (float) * static_cast<size_t> (std::min (write + first, mirrored) - write));
        const int wrappedMirror = std::min (wrapped, mirrored);
        if (wrappedMirror > 0)
            std::memcpy (row + capacity, row, sizeof (float) * static_cast<size_t> (wrappedMirror));
    }
    return (write + n) & (capacity - 1);
}

std::atomic<KernelLevel>& kernel_level_in_effect()
{
    static std::atomic<KernelLevel> level { detected_kernel_level() };
    return level;
}

template <int CH>
KernelSet<CH> kernels_for (KernelLevel level)
{
#if PELORIN_A2_HAS_AVX2_KERNELS
    if (level == KernelLevel::avx2_fma)
        return avx2_kernels<CH>();
#endif
    return portable_kernels<CH>();
}

template <int CH>
class A2FastModel final : public DSP
{
public:
    // Reads the whole weight list; throws the weight-count errors.
    A2FastModel (std::vector<float> weights, double expected_sample_rate, KernelLevel level)
        : DSP (1, 1, expected_sample_rate), kernels (kernels_for<CH> (level))
    {
        for (int index = 0; index < a2_layer_count; ++index)
        {
            A2FastLayer& layer = layers[static_cast<size_t> (index)];
            layer.kernel_size = a2_kernel_sizes[static_cast<size_t> (index)];
            layer.dilation = a2_dilations[static_cast<size_t> (index)];
            layer.history_length = (layer.kernel_size - 1) * layer.dilation;
            layer.conv_weights.assign (static_cast<size_t> (layer.kernel_size * CH * CH), 0.0f);
        }
        read_weights (weights);
    }

    // Blocks longer than the maximum buffer size grow the model and restart it from
    // silence (this allocates); others allocate nothing. [audio thread]
    void process (double** input, double** output, int num_frames) override
    {
        if (num_frames > get_max_buffer_size())
            set_max_buffer_size (num_frames);
        for (int done = 0; done < num_frames; done += slice_frames)
            process_slice (input[0] + done, output[0] + done, std::min (slice_frames, num_frames - done));
    }

    int warm_up_sample_count() override { return warm_up_samples; }

    // Sizes every buffer for blocks of up to size frames; every history becomes silence.
    void set_max_buffer_size (int size) override
    {
        DSP::set_max_buffer_size (size);
        slice_frames = std::clamp (size, 0, max_slice_frames);
        block_stride = round_up_to_line (std::max (slice_frames, 1));

        const auto blockFloats = static_cast<size_t> (CH * block_stride);
        residual.assign (blockFloats, 0.0f);
        head_inputs.assign (blockFloats, 0.0f);
        z.assign (blockFloats, 0.0f);
        block_input.assign (static_cast<size_t> (block_stride), 0.0f);
        block_output.assign (static_cast<size_t> (block_stride), 0.0f);

        for (A2FastLayer& layer : layers)
        {
            layer.history_capacity = smallest_power_of_two_at_least (layer.history_length + slice_frames);
            layer.history_mask = layer.history_capacity - 1;
            // Room for the mirror and for the reads of a partly filled last frame group.
            layer.history_stride = round_up_to_line (layer.history_capacity + slice_frames + kernel_frame_group);
            layer.history.assign (static_cast<size_t> (CH * layer.history_stride), 0.0f);
            layer.history_write = layer.history_length;
        }

        head_history_capacity = smallest_power_of_two_at_least (slice_frames + head_kernel_size - 1);
        head_history_mask = head_history_capacity - 1;
        head_history_stride = round_up_to_line (head_history_capacity + head_mirrored_frames() + kernel_frame_group);
        head_history.assign (static_cast<size_t> (CH * head_history_stride), 0.0f);
        head_history_write = head_kernel_size - 1;
    }

private:
    struct A2FastLayer
    {
        int kernel_size = 0;
        int dilation = 0;
        int history_length = 0;
        FloatVector conv_weights;        // tap t's matrix at t*CH*CH, column-major
        FloatVector conv_bias;
        FloatVector input_mixin_weights;
        FloatVector layer1x1_weights;    // column-major
        FloatVector layer1x1_bias;
        // The same weights as columns of column_lanes floats for the frame-by-frame
        // kernels; empty for eight channels, whose columns are the arrays above.
        FloatVector padded_conv_columns;
        FloatVector padded_conv_bias;
        FloatVector padded_mixin;
        FloatVector padded_layer1x1_columns;
        FloatVector padded_layer1x1_bias;
        FloatVector history;             // CH rows of history_stride floats
        int history_capacity = 0;
        int history_mask = 0;
        int history_write = 0;
        int history_stride = 0;
    };

    // The head reads one run of n + 15 frames, so its ring mirrors 15 frames more.
    int head_mirrored_frames() const { return slice_frames + head_kernel_size - 1; }

    // The order in which the general WaveNet reads the same configuration's weights.
    void read_weights (const std::vector<float>& weights)
    {
        WeightReader reader (weights);
        rechannel_weights.resize (CH);
        for (float& weight : rechannel_weights)
            weight = reader.next();

        for (A2FastLayer& layer : layers)
        {
            const int K = layer.kernel_size;
            for (int o = 0; o < CH; ++o)
                for (int i = 0; i < CH; ++i)
                    for (int t = 0; t < K; ++t)
                        layer.conv_weights[static_cast<size_t> (t * CH * CH + i * CH + o)] = reader.next();
            read_vector (reader, layer.conv_bias, CH);
            read_vector (reader, layer.input_mixin_weights, CH);
            layer.layer1x1_weights.assign (CH * CH, 0.0f);
            for (int o = 0; o < CH; ++o)
                for (int i = 0; i < CH; ++i)
                    layer.layer1x1_weights[static_cast<size_t> (i * CH + o)] = reader.next();
            read_vector (reader, layer.layer1x1_bias, CH);
            if constexpr (CH != column_lanes)
                pad_columns (layer);
        }

        head_conv_weights.assign (head_kernel_size * CH, 0.0f);
        for (int i = 0; i < CH; ++i)
            for (int j = 0; j < head_kernel_size; ++j)
                head_conv_weights[static_cast<size_t> (j * CH + i)] = reader.next();
        head_conv_bias = reader.next();
        head_scale = reader.next();
        reader.expect_end();
    }

    static FloatVector as_columns (const FloatVector& source, int columns)
    {
        FloatVector columnsOfLanes (static_cast<size_t> (columns * column_lanes), 0.0f);
        for (int column = 0; column < columns; ++column)
            std::copy_n (source.begin() + column * CH, CH, columnsOfLanes.begin() + column * column_lanes);
        return columnsOfLanes;
    }

    static void pad_columns (A2FastLayer& layer)
    {
        layer.padded_conv_columns = as_columns (layer.conv_weights, layer.kernel_size * CH);
        layer.padded_conv_bias = as_columns (layer.conv_bias, 1);
        layer.padded_mixin = as_columns (layer.input_mixin_weights, 1);
        layer.padded_layer1x1_columns = as_columns (layer.layer1x1_weights, CH);
        layer.padded_layer1x1_bias = as_columns (layer.layer1x1_bias, 1);
    }

    static void read_vector (WeightReader& reader, FloatVector& target, int count)
    {
        target.resize (static_cast<size_t> (count));
        for (float& value : target)
            value = reader.next();
    }

    void process_slice (const double* input, double* output, int n)
    {
        const int padded = round_up_to_group (n);
        const int S = block_stride;

        // The padding frames run through the kernels too; zero input keeps them finite.
        for (int t = 0; t < n; ++t)
            block_input[static_cast<size_t> (t)] = static_cast<float> (input[t]);
        for (int t = n; t < padded; ++t)
            block_input[static_cast<size_t> (t)] = 0.0f;
        for (int c = 0; c < CH; ++c)
        {
            const float weight = rechannel_weights[static_cast<size_t> (c)];
            float* x = residual.data() + c * S;
            float* head = head_inputs.data() + c * S;
            for (int t = 0; t < padded; ++t)
            {
                x[t] = weight * block_input[static_cast<size_t> (t)];
                head[t] = 0.0f;
            }
        }

        for (A2FastLayer& layer : layers)
            process_layer (layer, n);

        head_history_write = append_to_ring (head_history.data(), head_history_stride, head_history_capacity, head_mirrored_frames(),
                                             head_history_write, head_inputs.data(), S, CH, n);
        const int headStart = (head_history_write - n - (head_kernel_size - 1)) & head_history_mask;
        HeadArgs head;
        head.weights = head_conv_weights.data();
        head.bias = head_conv_bias;
        head.scale = head_scale;
        head.history = head_history.data() + headStart;
        head.history_stride = head_history_stride;
        head.output = block_output.data();
        head.frames = n;
        kernels.head (head);

        for (int t = 0; t < n; ++t)
            output[t] = static_cast<double> (block_output[static_cast<size_t> (t)]);
    }

    void process_layer (A2FastLayer& layer, int n)
    {
        const int S = block_stride;
        layer.history_write = append_to_ring (layer.history.data(), layer.history_stride, layer.history_capacity, slice_frames,
                                              layer.history_write, residual.data(), S, CH, n);
        if (n < kernels.frame_layer_below)
        {
            process_layer_frame_by_frame (layer, n);
            return;
        }

        ConvArgs conv;
        conv.weights = layer.conv_weights.data();
        conv.bias = layer.conv_bias.data();
        conv.mixin = layer.input_mixin_weights.data();
        find_taps (layer, n, conv.taps);
        conv.history_stride = layer.history_stride;
        conv.block_input = block_input.data();
        conv.z = z.data();
        conv.head_inputs = head_inputs.data();
        conv.stride = S;
        conv.frames = n;
        if (layer.kernel_size == 6)
            kernels.conv6 (conv);
        else
            kernels.conv15 (conv);

        Layer1x1Args mix;
        mix.weights = layer.layer1x1_weights.data();
        mix.bias = layer.layer1x1_bias.data();
        mix.z = z.data();
        mix.residual = residual.data();
        mix.stride = S;
        mix.frames = n;
        kernels.layer1x1 (mix);
    }

    // Where each tap's run of the block's n frames starts (channel 0); call after the append.
    static void find_taps (const A2FastLayer& layer, int n, const float** taps)
    {
        // Frame of the block's first sample; the AND gives the ring index also below zero.
        const int blockStart = layer.history_write - n;
        for (int j = 0; j < layer.kernel_size; ++j)
            taps[j] = layer.history.data() + ((blockStart - (layer.kernel_size - 1 - j) * layer.dilation) & layer.history_mask);
    }

    void process_layer_frame_by_frame (const A2FastLayer& layer, int n)
    {
        constexpr bool columnsAreWeights = CH == column_lanes;
        FrameLayerArgs args;
        args.conv_columns = columnsAreWeights ? layer.conv_weights.data() : layer.padded_conv_columns.data();
        args.conv_bias = columnsAreWeights ? layer.conv_bias.data() : layer.padded_conv_bias.data();
        args.mixin = columnsAreWeights ? layer.input_mixin_weights.data() : layer.padded_mixin.data();
        args.layer1x1_columns = columnsAreWeights ? layer.layer1x1_weights.data() : layer.padded_layer1x1_columns.data();
        args.layer1x1_bias = columnsAreWeights ? layer.layer1x1_bias.data() : layer.padded_layer1x1_bias.data();
        find_taps (layer, n, args.taps);
        args.history_stride = layer.history_stride;
        args.block_input = block_input.data();
        args.residual = residual.data();
        args.head_inputs = head_inputs.data();
        args.stride = block_stride;
        args.frames = n;
        if (layer.kernel_size == 6)
            kernels.frame_layer6 (args);
        else
            kernels.frame_layer15 (args);
    }

    std::array<A2FastLayer, a2_layer_count> layers;
    FloatVector rechannel_weights;
    FloatVector head_conv_weights; // tap-major: tap j, channel i at j*CH + i
    float head_conv_bias = 0.0f;
    float head_scale = 1.0f;
    FloatVector head_history;      // CH rows of head_history_stride floats
    int head_history_capacity = 0;
    int head_history_mask = 0;
    int head_history_write = 0;
    FloatVector residual;          // CH rows of block_stride floats, as are head_inputs and z
    FloatVector head_inputs;
    FloatVector z;
    FloatVector block_input;
    FloatVector block_output;
    int warm_up_samples = a2_warm_up_samples();

    int slice_frames = 0;          // frames per slice: max_buffer_size within 0 ... max_slice_frames
    int block_stride = 0;          // floats between channel rows of the block buffers
    int head_history_stride = 0;
    KernelSet<CH> kernels;
};

} // namespace

KernelLevel detected_kernel_level()
{
#if PELORIN_A2_HAS_AVX2_KERNELS
    static const KernelLevel level = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma") ? KernelLevel::avx2_fma : KernelLevel::portable;
    }();
    return level;
#else
    return KernelLevel::portable;
#endif
}

KernelLevel current_kernel_level()
{
    return kernel_level_in_effect().load (std::memory_order_relaxed);
}

KernelLevel set_kernel_level_for_testing (KernelLevel level)
{
    const KernelLevel allowed = static_cast<int> (level) <= static_cast<int> (detected_kernel_level()) ? level : detected_kernel_level();
    kernel_level_in_effect().store (allowed, std::memory_order_relaxed);
    return allowed;
}

std::unique_ptr<DSP> make_a2_fast_model (int channels, std::vector<float> weights, double expected_sample_rate)
{
    const KernelLevel level = current_kernel_level();
    if (channels == 3)
        return std::make_unique<A2FastModel<3>> (std::move (weights), expected_sample_rate, level);
    if (channels == 8)
        return std::make_unique<A2FastModel<8>> (std::move (weights), expected_sample_rate, level);
    throw std::runtime_error ("A2FastConfig: unsupported channel count " + std::to_string (channels));
}

} // namespace nam::wavenet::a2_fast
