/*
 * Checks what the model base classes promise to the models built on them: sizing, warm-up, reset,
 * the default copying process and the sliding input history. Two small subclasses make this
 * visible, one by counting the frames pushed through it and one by exposing the history and its
 * offset. For the history, a block is first written at the offset and the offset is then advanced
 * by the block's length. The tests repeat these steps until no room is left, to force a rewind.
 */
#include "EngineTestUtils.h"

using namespace enginetest;

namespace
{
// Stands in for a real model with a chosen warm-up length. It records what process() receives and
// then hands on to the base class, so the outputs are still written.
class CountingModel : public nam::DSP
{
public:
    CountingModel (int warmUpCount, int in = 1, int out = 1) : nam::DSP (in, out, 48000.0), warmUp (warmUpCount) {}

    int warm_up_sample_count() override { return warmUp; }
    void process (double** input, double** output, int num_frames) override
    {
        ++calls;
        frames += num_frames;
        // Only channel 0 is inspected, and the flag stays set once a non-zero sample has been
        // seen.
        for (int t = 0; t < num_frames; ++t)
            nonZeroInput = nonZeroInput || input[0][t] != 0.0;
        nam::DSP::process (input, output, num_frames);
    }

    int warmUp;
    int calls = 0;
    long frames = 0;
    bool nonZeroInput = false;
};

class HistoryModel : public nam::Buffer
{
public:
    explicit HistoryModel (int receptiveField) : nam::Buffer (1, 1, receptiveField, 48000.0) {}

    // A reference to the live buffer, so its contents change with the next update; copy it to
    // compare before and after.
    const std::vector<float>& history() const { return input_buffers[0]; }
    int64_t offset() const { return input_buffer_offset; }
    // update_input_buffers leaves the offset at the start of the block it wrote. The caller moves
    // it on, and without that the next block would overwrite the last one.
    void advance (int frames) { input_buffer_offset += frames; }
    size_t outputSize() const { return output_buffers[0].size(); }
};
} // namespace

TEST (ModelInterface, warmUpPushesWholeChunksOfSilence)
{
    struct Row
    {
        int warmUpCount;
        int maxBuffer; // 0: never sized
        int expectedCalls;
        long expectedFrames;
        int expectedMax;
    };
    // Calls are the warm-up count divided by the chunk size, rounded up: 5000 / 4096 gives 2 calls
    // and 8192 frames, 100 / 64 gives 2 calls and 128. A chunk is at least one frame, though the
    // stored size stays as it was set.
    const Row rows[] = {
        { 5000, 0, 2, 8192, 4096 },   // an unsized model is sized to 4096 first
        { 5000, 4096, 2, 8192, 4096 },
        { 0, 0, 0, 0, 4096 },         // nothing to push, but still sized
        { 3, 1, 3, 3, 1 },            // one frame per call
        { 3, -5, 3, 3, -5 },          // a negative size also pushes single frames
        { 100, 64, 2, 128, 64 },
    };
    for (const auto& row : rows)
    {
        CountingModel model (row.warmUpCount);
        if (row.maxBuffer != 0)
            model.set_max_buffer_size (row.maxBuffer);
        model.warm_up();
        EXPECT_EQ (model.calls, row.expectedCalls) << row.warmUpCount << "/" << row.maxBuffer;
        EXPECT_EQ (model.frames, row.expectedFrames) << row.warmUpCount << "/" << row.maxBuffer;
        EXPECT_EQ (model.get_max_buffer_size(), row.expectedMax);
        EXPECT_FALSE (model.nonZeroInput);
    }
}

TEST (ModelInterface, resetStoresRateSizesAndWarmsUpOnlyWhenAsked)
{
    CountingModel model (10);
    // The rate passed to the constructor is not reported as the current one; until reset the model
    // answers -1.
    EXPECT_FALSE (model.has_sample_rate());
    EXPECT_EQ (model.get_sample_rate(), -1.0);

    model.set_warm_up_on_reset (false);
    model.reset (48000.0, 64);
    EXPECT_TRUE (model.has_sample_rate());
    EXPECT_EQ (model.get_sample_rate(), 48000.0);
    EXPECT_EQ (model.get_max_buffer_size(), 64);
    EXPECT_EQ (model.calls, 0);

    model.set_warm_up_on_reset (true);
    model.reset (44100.0, 8);
    // Ten frames in chunks of 8 take two calls. This also shows that reset sizes the model before
    // warming it up, since the old size of 64 would have needed only one.
    EXPECT_EQ (model.calls, 2);
    EXPECT_EQ (model.frames, 16);
}

TEST (ModelInterface, defaultProcessCopiesSharedChannelsAndZeroesTheRest)
{
    // One input and two outputs: the first output has a matching input to copy, the second has
    // none and must be cleared.
    nam::DSP model (1, 2, -1.0);
    std::vector<double> in { 1.0, -2.0, 3.0 }, out0 (3, 9.0), out1 (3, 9.0);
    double* inputs[] = { in.data() };
    double* outputs[] = { out0.data(), out1.data() };
    model.process (inputs, outputs, 3);
    EXPECT_EQ (out0, in);
    EXPECT_EQ (out1, std::vector<double> (3, 0.0));

    // Refilled because the output now equals the input, and a copy made by the zero-frame call
    // would go unnoticed.
    std::fill (out0.begin(), out0.end(), 9.0);
    model.process (inputs, outputs, 0);
    EXPECT_EQ (out0[0], 9.0);

    EXPECT_EQ (thrownMessage ([] { nam::DSP (0, 1, 48000.0); }), "Channel counts must be positive");
    EXPECT_EQ (thrownMessage ([] { nam::DSP (1, -1, 48000.0); }), "Channel counts must be positive");
}

TEST (InputHistory, growsToHoldTheBlockAndRewindsKeepingTheReceptiveField)
{
    // How far the history grows ahead is the engine's own trade-off; what a model relies
    // on is that each block lands behind its receptive field and survives a rewind.
    HistoryModel model (3);
    // The offset starts at the receptive field, leaving three silent samples in front for the
    // first block to look back on.
    EXPECT_EQ (model.offset(), 3);

    std::vector<double> block (10);
    for (int i = 0; i < 10; ++i)
        block[static_cast<size_t> (i)] = i + 1;
    double* inputs[] = { block.data() };
    model.update_input_buffers (inputs, 10);
    ASSERT_GE (model.history().size(), 3u + 10u);
    EXPECT_EQ (model.offset(), 3);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (model.history()[static_cast<size_t> (3 + i)], static_cast<float> (i + 1));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (model.history()[static_cast<size_t> (i)], 0.0f) << "the silence before the first block";
    EXPECT_EQ (model.outputSize(), 10u);

    // Walk the offset to the end: the next block rewinds and keeps the 3 samples before it.
    const auto length = static_cast<int64_t> (model.history().size());
    model.advance (10);
    while (model.offset() + 10 <= length)
    {
        // Position p receives 100 + p, so each value tells where it was written and a wrong shift
        // cannot match by chance.
        for (int i = 0; i < 10; ++i)
            block[static_cast<size_t> (i)] = 100 + model.offset() + i;
        model.update_input_buffers (inputs, 10);
        ASSERT_EQ (static_cast<int64_t> (model.history().size()), length) << "a block of the same size grows nothing";
        model.advance (10);
    }
    // Copied because the rewind overwrites the start of the buffer.
    const auto before = model.history();
    const auto offset = model.offset();
    // Without this the rewind would have nothing to move and the checks below would prove little.
    ASSERT_GT (offset, 3);
    for (int i = 0; i < 10; ++i)
        block[static_cast<size_t> (i)] = -1 - i;
    model.update_input_buffers (inputs, 10);
    EXPECT_EQ (model.offset(), 3);
    // The three samples just before the old offset must land at the front. Were the offset 43,
    // positions 40 to 42 holding 140 to 142 would move to 0 to 2.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (model.history()[static_cast<size_t> (i)], before[static_cast<size_t> (offset - 3 + i)]);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ (model.history()[static_cast<size_t> (3 + i)], static_cast<float> (-1 - i)) << "the new block follows them";
}
