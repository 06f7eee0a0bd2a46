#pragma once

// The interface of every neural model of the engine.
//
// A model is built by the factory (ModelFactory.h), sized and warmed up by
// `reset` on a loader or preparation thread, then driven by `process` on the
// audio thread. Input and output are double-precision channel arrays; the
// networks compute in single precision internally.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nam
{

class DSP
{
public:
    // Throws std::runtime_error "Channel counts must be positive" for a count below 1.
    DSP (int inChannels, int outChannels, double expectedSampleRate);
    virtual ~DSP() = default;

    DSP (const DSP&) = delete;
    DSP& operator= (const DSP&) = delete;

    // Pushes warm_up_sample_count() zero frames through process in chunks of the
    // maximum buffer size (sizing an unsized model to 4096 first).
    virtual void warm_up();

    // Processes num_frames frames; num_frames never exceeds the last maximum buffer size
    // unless a model documents otherwise. [audio thread]
    virtual void process (double** input, double** output, int num_frames);

    // Number of zero frames that settle the model's state after a reset.
    virtual int warm_up_sample_count() { return 0; }

    // Stores the rate, sizes every buffer for max_buffer_size frames and warms up
    // when warm-up on reset is enabled; throws when the sizes pass the memory bound
    // (ModelMemory.h). [loader thread]
    virtual void reset (double sample_rate, int max_buffer_size);

    virtual void set_warm_up_on_reset (bool warmUp) { warmUpOnReset = warmUp; }

    // Sizes internal buffers for blocks of up to size frames.
    virtual void set_max_buffer_size (int size) { maxBufferSize = size; }

    double get_expected_sample_rate() const { return expectedSampleRate; }

    bool has_loudness() const { return hasLoudness; }
    double get_loudness() const { return loudness; }
    void set_loudness (double value);

    bool has_input_level() const { return hasInputLevel; }
    float get_input_level() const { return inputLevel; }
    void set_input_level (double value);

    bool has_output_level() const { return hasOutputLevel; }
    float get_output_level() const { return outputLevel; }
    void set_output_level (double value);

    // What the model's build was charged (ModelMemory.h); each sizing starts from it.
    std::size_t get_build_bytes() const { return buildBytes; }
    void set_build_bytes (std::size_t bytes) { buildBytes = bytes; }

    // What one frame and one warm-up of this model cost in multiply-adds, as judged when it
    // was built (WarmUpWork.h); a model that runs this one on each of its own frames counts
    // the first in its own cost a frame.
    std::uint64_t get_frame_multiply_adds() const { return frameMultiplyAdds; }
    std::uint64_t get_warm_up_multiply_adds() const { return warmUpMultiplyAdds; }
    void set_warm_up_work (std::uint64_t frame_multiply_adds, std::uint64_t warm_up_multiply_adds)
    {
        frameMultiplyAdds = frame_multiply_adds;
        warmUpMultiplyAdds = warm_up_multiply_adds;
    }

    int num_input_channels() const { return inChannels; }
    int num_output_channels() const { return outChannels; }
    int get_max_buffer_size() const { return maxBufferSize; }
    bool has_sample_rate() const { return hasSampleRate; }
    double get_sample_rate() const { return sampleRate; }
    bool get_warm_up_on_reset() const { return warmUpOnReset; }

private:
    bool hasLoudness = false;
    double loudness = 0.0;
    double expectedSampleRate;
    bool hasSampleRate = false;
    double sampleRate = -1.0;
    int maxBufferSize = 0;
    bool warmUpOnReset = true;
    int inChannels;
    int outChannels;
    bool hasInputLevel = false;
    float inputLevel = 0.0f;
    bool hasOutputLevel = false;
    float outputLevel = 0.0f;
    std::size_t buildBytes = 0;
    std::uint64_t frameMultiplyAdds = 0;
    std::uint64_t warmUpMultiplyAdds = 0;
};

// A model that keeps a history of its input samples per input channel, for networks
// that look back over many past samples. The deriving network reads the window ending
// at input_buffer_offset + num_frames - 1 and advances the offset after its block.
class Buffer : public DSP
{
public:
    Buffer (int inChannels, int outChannels, int receptiveField, double expectedSampleRate);

    // Grows the histories (powers of two, room for 32 blocks) when a block needs more,
    // rewinds when the block would pass the end, stores the block and clears the
    // output scratch. Allocates only for a block larger than any before it.
    virtual void update_input_buffers (double** input, int num_frames);

    // Keeps the receptive_field samples before the offset at the front of each history.
    virtual void rewind_input_buffers();

protected:
    int receptive_field;

    // The zeroed histories and the empty output scratch, charged before they are made.
    static std::vector<std::vector<float>> histories (int channels, int receptiveField);
    static std::vector<std::vector<float>> scratch (int channels);

    int64_t input_buffer_offset;
    std::vector<std::vector<float>> input_buffers;
    std::vector<std::vector<float>> output_buffers;
};

// Second interface of models that can run at a reduced size.
class SlimmableModel
{
public:
    virtual ~SlimmableModel() = default;

    // Chooses the variant serving size (0.0 .. 1.0; 1.0 is the full model).
    virtual void set_slimmable_size (double size) = 0;

    // The sizes, ascending, at which the chosen variant changes.
    virtual std::vector<double> available_sizes() = 0;
};

} // namespace nam
