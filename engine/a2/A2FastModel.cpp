#include "A2FastModel.h"

#include "A2FastKernels.h"
#include "engine/kernels/AlignedFloats.h"
#include "engine/kernels/CpuFeatures.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

// How a block runs. Every layer convolves its own history (its past inputs) into z with
// the mixin and the activation, adds z to the head accumulator and adds its layer1x1 of
// z to its input, which gives the next layer's input; the head accumulator is appended
// to the head's history and convolved into the output. Three channels pass the residual
// through a block buffer that each layer appends to its history and updates in place;
// eight channels write the block's rechannelled input straight into the first layer's
// history and each layer's output straight into the next one's. Blocks of a few frames
// instead run the whole network one frame at a time (the single-frame network of
// A2FastKernels.h), on the same histories, so block sizes may change from block to block.
//
// Layouts (A2FastKernels.h): three-channel histories are planar, eight-channel ones
// frame-major; the head's is planar for both. Every history is a power-of-two ring
// followed by a mirror of its first frames, so that each tap reads the block's frames
// as one contiguous run without a test for the wrap: a layer's ring mirrors as many
// frames as a slice holds, the head's 15 more because its 16 taps read one run of
// n + 15 frames. Appending mirrors only the frames it wrote, so a block costs the same
// whatever the maximum buffer size.

namespace nam::wavenet::a2_fast
{
namespace
{

// Cache-line aligned storage, so that block rows start on a line and the eight-frame
// loads of the block buffers never split one.
using FloatVector = nam::kernels::AlignedFloats;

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

// Appends n frames of `width` contiguous floats each to a ring of `capacity` such frames
// at `write` (wrapping), repeats those that land among the first `mirrored` frames after
// the ring and returns the new write position.
int append_to_ring (float* ring, int width, int capacity, int mirrored, int write, const float* block, int n)
{
    const auto floats = [width] (int frames) { return sizeof (float) * static_cast<size_t> (frames * width); };
    const int first = std::min (n, capacity - write);
    const int wrapped = n - first;
    std::memcpy (ring + write * width, block, floats (first));
    if (wrapped > 0)
        std::memcpy (ring, block + first * width, floats (wrapped));
    if (write < mirrored)
        std::memcpy (ring + (capacity + write) * width, ring + write * width, floats (std::min (write + first, mirrored) - write));
    const int wrappedMirror = std::min (wrapped, mirrored);
    if (wrappedMirror > 0)
        std::memcpy (ring + capacity * width, ring, floats (wrappedMirror));
    return (write + n) & (capacity - 1);
}

// The same for a planar ring and a planar block: each channel row on its own.
int append_to_planar_ring (const PlanarRing& ring, int capacity, int write, const float* block, int block_stride, int channels, int n)
{
    for (int c = 0; c < channels; ++c)
        append_to_ring (ring.rows + c * ring.stride, 1, capacity, ring.mirrored, write, block + c * block_stride, n);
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

        // Eight channels keep no residual or z buffer: their layers pass the residual
        // from history to history.
        const auto planarFloats = static_cast<size_t> (planar_layout<CH> ? CH * block_stride : 0);
        residual.assign (planarFloats, 0.0f);
        z.assign (planarFloats, 0.0f);
        head_inputs.assign (static_cast<size_t> ((planar_layout<CH> ? CH : L) * block_stride), 0.0f);
        block_input.assign (static_cast<size_t> (block_stride), 0.0f);
        block_output.assign (static_cast<size_t> (block_stride), 0.0f);

        for (int index = 0; index < a2_layer_count; ++index)
        {
            A2FastLayer& layer = layers[static_cast<size_t> (index)];
            FrameLayer& view = views[static_cast<size_t> (index)];
            view.capacity = smallest_power_of_two_at_least (layer.history_length + slice_frames);
            if constexpr (planar_layout<CH>)
            {
                // Room for the mirror and for the reads of a partly filled last frame group.
                view.planar.stride = round_up_to_line (view.capacity + slice_frames + kernel_frame_group);
                view.planar.mirrored = slice_frames;
                layer.history.assign (static_cast<size_t> (CH * view.planar.stride), 0.0f);
                view.planar.rows = layer.history.data();
            }
            else
            {
                view.ring.capacity = view.capacity;
                view.ring.mirrored = slice_frames;
                layer.history.assign (static_cast<size_t> ((view.capacity + slice_frames) * L), 0.0f);
                view.ring.frames = layer.history.data();
            }
            view.kernel_size = layer.kernel_size;
            view.dilation = layer.dilation;
            view.write = layer.history_length;
            view.conv_columns = layer.conv_columns().data();
            view.conv_bias = layer.conv_bias_lanes().data();
            view.mixin = layer.mixin_lanes().data();
            view.layer1x1_columns = layer.layer1x1_columns().data();
            view.layer1x1_bias = layer.layer1x1_bias_lanes().data();
        }

        head_history_capacity = smallest_power_of_two_at_least (slice_frames + head_kernel_size - 1);
        head_ring.mirrored = slice_frames + head_kernel_size - 1;
        head_ring.stride = round_up_to_line (head_history_capacity + head_ring.mirrored + kernel_frame_group);
        head_history.assign (static_cast<size_t> (CH * head_ring.stride), 0.0f);
        head_ring.rows = head_history.data();
        head_history_write = head_kernel_size - 1;
    }

private:
    // Floats per frame of the frame-major buffers.
    static constexpr int L = frame_floats<CH>;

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
        // The same weights as columns of L floats for the single-frame path; empty for
        // eight channels, whose columns are the arrays above.
        FloatVector padded_conv_columns;
        FloatVector padded_conv_bias;
        FloatVector padded_mixin;
        FloatVector padded_layer1x1_columns;
        FloatVector padded_layer1x1_bias;
        FloatVector history;             // planar or frame-major, as the layer's FrameLayer describes

        static constexpr bool columns_are_weights = CH == L;
        const FloatVector& conv_columns() const { return columns_are_weights ? conv_weights : padded_conv_columns; }
        const FloatVector& conv_bias_lanes() const { return columns_are_weights ? conv_bias : padded_conv_bias; }
        const FloatVector& mixin_lanes() const { return columns_are_weights ? input_mixin_weights : padded_mixin; }
        const FloatVector& layer1x1_columns() const { return columns_are_weights ? layer1x1_weights : padded_layer1x1_columns; }
        const FloatVector& layer1x1_bias_lanes() const { return columns_are_weights ? layer1x1_bias : padded_layer1x1_bias; }
    };

    // The order in which the general WaveNet reads the same configuration's weights.
    void read_weights (const std::vector<float>& weights)
    {
        WeightReader reader (weights);
        read_vector (reader, rechannel_weights, CH);
        padded_rechannel = as_columns (rechannel_weights, 1);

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
            if constexpr (! A2FastLayer::columns_are_weights)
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
        FloatVector columnsOfLanes (static_cast<size_t> (columns * L), 0.0f);
        for (int column = 0; column < columns; ++column)
            std::copy_n (source.begin() + column * CH, CH, columnsOfLanes.begin() + column * L);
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
        // The padding frames run through the planar kernels too; zero input keeps them finite.
        for (int t = 0; t < n; ++t)
            block_input[static_cast<size_t> (t)] = static_cast<float> (input[t]);
        for (int t = n; t < padded; ++t)
            block_input[static_cast<size_t> (t)] = 0.0f;

        if (n < kernels.frame_network_below)
            run_frame_network (n);
        else
            run_blocks (n);

        for (int t = 0; t < n; ++t)
            output[t] = static_cast<double> (block_output[static_cast<size_t> (t)]);
    }

    void run_frame_network (int n)
    {
        FrameNetworkArgs args;
        args.layers = views.data();
        args.rechannel = padded_rechannel.data();
        args.head_weights = head_conv_weights.data();
        args.head_bias = head_conv_bias;
        args.head_scale = head_scale;
        args.head = head_ring;
        args.head_capacity = head_history_capacity;
        args.head_write = &head_history_write;
        args.block_input = block_input.data();
        args.block_output = block_output.data();
        args.frames = n;
        kernels.frame_network (args);
    }

    void run_blocks (int n)
    {
        const int S = block_stride;
        std::fill (head_inputs.begin(), head_inputs.end(), 0.0f);
        if constexpr (planar_layout<CH>)
        {
            const int padded = round_up_to_group (n);
            for (int c = 0; c < CH; ++c)
                for (int t = 0; t < padded; ++t)
                    residual[static_cast<size_t> (c * S + t)] = rechannel_weights[static_cast<size_t> (c)] * block_input[static_cast<size_t> (t)];
            for (int index = 0; index < a2_layer_count; ++index)
                process_planar_layer (layers[static_cast<size_t> (index)], views[static_cast<size_t> (index)], n);
            head_history_write = append_to_planar_ring (head_ring, head_history_capacity, head_history_write, head_inputs.data(), S, CH, n);
        }
        else
        {
            // The first layer's input goes straight into its history; every layer then
            // writes its output into the next one's.
            const FrameRing& first = views[0].ring;
            for (int t = 0; t < n; ++t)
            {
                const int frame = (views[0].write + t) & (first.capacity - 1);
                float* slot = first.frames + frame * L;
                for (int c = 0; c < L; ++c)
                    slot[c] = padded_rechannel[static_cast<size_t> (c)] * block_input[static_cast<size_t> (t)];
                if (frame < first.mirrored)
                    std::copy_n (slot, L, first.frames + (first.capacity + frame) * L);
            }
            for (int index = 0; index < a2_layer_count; ++index)
                process_frame_major_layer (index, n);
            head_history_write = kernels.append_head_frames (head_ring, head_history_capacity, head_history_write, head_inputs.data(), n);
        }

        HeadArgs head;
        head.weights = head_conv_weights.data();
        head.bias = head_conv_bias;
        head.scale = head_scale;
        head.history = head_history.data() + ((head_history_write - n - (head_kernel_size - 1)) & (head_history_capacity - 1));
        head.history_stride = head_ring.stride;
        head.output = block_output.data();
        head.frames = n;
        kernels.head (head);
    }

    void process_planar_layer (const A2FastLayer& layer, FrameLayer& view, int n)
    {
        const int S = block_stride;
        const int blockStart = view.write;
        view.write = append_to_planar_ring (view.planar, view.capacity, view.write, residual.data(), S, CH, n);

        ConvArgs conv;
        conv.weights = layer.conv_weights.data();
        conv.bias = layer.conv_bias.data();
        conv.mixin = layer.input_mixin_weights.data();
        for (int j = 0; j < layer.kernel_size; ++j)
            conv.taps[j] = view.planar.rows + tap_frame (view, blockStart, j);
        conv.history_stride = view.planar.stride;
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

    // The layer's input frames are already in its history (written by the previous layer).
    void process_frame_major_layer (int index, int n)
    {
        FrameLayer& view = views[static_cast<size_t> (index)];
        FrameBlockLayerArgs args;
        args.conv_columns = view.conv_columns;
        args.conv_bias = view.conv_bias;
        args.mixin = view.mixin;
        args.layer1x1_columns = view.layer1x1_columns;
        args.layer1x1_bias = view.layer1x1_bias;
        for (int j = 0; j < view.kernel_size; ++j)
            args.taps[j] = view.ring.frames + tap_frame (view, view.write, j) * L;
        args.block_input = block_input.data();
        args.head_inputs = head_inputs.data();
        if (index + 1 < a2_layer_count)
        {
            args.next = views[static_cast<size_t> (index) + 1].ring;
            args.next_write = views[static_cast<size_t> (index) + 1].write;
        }
        args.frames = n;
        if (view.kernel_size == 6)
            kernels.block_layer6 (args);
        else
            kernels.block_layer15 (args);
        view.write = (view.write + n) & (view.capacity - 1);
    }

    // The history frame that tap j reads for the block's first frame, at blockStart (the
    // difference may be below zero: the AND gives the ring index all the same).
    static int tap_frame (const FrameLayer& view, int blockStart, int j)
    {
        return (blockStart - (view.kernel_size - 1 - j) * view.dilation) & (view.capacity - 1);
    }

    std::array<A2FastLayer, a2_layer_count> layers;
    // Each layer's history, column weights and write position as the kernels see them.
    std::array<FrameLayer, a2_layer_count> views {};
    FloatVector rechannel_weights;
    FloatVector padded_rechannel;  // L lanes
    FloatVector head_conv_weights; // tap-major: tap j, channel i at j*CH + i
    float head_conv_bias = 0.0f;
    float head_scale = 1.0f;
    FloatVector head_history;      // CH rows of head_ring.stride floats
    PlanarRing head_ring;
    int head_history_capacity = 0;
    int head_history_write = 0;
    FloatVector residual;          // planar only: CH rows of block_stride floats, as is z
    FloatVector z;
    FloatVector head_inputs;       // planar, or frame-major with L floats per frame
    FloatVector block_input;
    FloatVector block_output;
    int warm_up_samples = a2_warm_up_samples();

    int slice_frames = 0;          // frames per slice: max_buffer_size within 0 ... max_slice_frames
    int block_stride = 0;          // floats between channel rows of the planar block buffers, frames of the others
    KernelSet<CH> kernels;
};

} // namespace

KernelLevel detected_kernel_level()
{
#if PELORIN_A2_HAS_AVX2_KERNELS
    return nam::kernels::cpu_has_avx2_fma() ? KernelLevel::avx2_fma : KernelLevel::portable;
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
