// The LSTM model: weight order and states against a double-precision reference, the
// pass-through without layers, warm-up, block-size independence, the two kernel levels
// and real-time behaviour.

#include "EngineTestUtils.h"
#include "engine/ModelFactory.h"
#include "engine/lstm/LSTM.h"
#include "realtime/RealtimeGuard.h"
#include "FullMachine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

using enginetest::json;
using enginetest::modelObject;
using enginetest::relativeRms;
using enginetest::runModel;
using nam::lstm::KernelLevel;

// inputSize is the width of the vector the first layer reads, inChannels the number of signals fed
// in. They may differ: spare entries stay 0 and spare channels are not read.
struct Shape
{
    int layers;
    int inputSize;
    int hidden;
    int inChannels;
    int outChannels;
};

// Repeatable pseudo-random weights from -scale up to just below scale. The same count, seed and
// scale give the same list on every machine.
std::vector<float> randomWeights (size_t count, unsigned seed, float scale)
{
    std::vector<float> weights (count);
    unsigned state = seed * 747796405u + 2891336453u;
    for (auto& w : weights)
    {
        // Unsigned arithmetic wraps modulo 2^32, which this generator relies on.
        state = state * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly. Dividing by 2^23 gives 0 to just under 2, and
        // subtracting 1 centres the range: a shifted state of 2^22 becomes 0.5 - 1 = -0.5, times
        // scale.
        w = scale * (static_cast<float> (state >> 8) / static_cast<float> (1u << 23) - 1.0f);
    }
    return weights;
}

// Channel counts of 1 are left out, so the mono shapes also run through the parser's defaults.
json lstmConfig (const Shape& shape)
{
    json config = { { "num_layers", shape.layers }, { "input_size", shape.inputSize }, { "hidden_size", shape.hidden } };
    if (shape.inChannels != 1)
        config["in_channels"] = shape.inChannels;
    if (shape.outChannels != 1)
        config["out_channels"] = shape.outChannels;
    return config;
}

// inChannels plays no part, because the first layer's matrix is as wide as inputSize however many
// signals arrive. Shape { 1, 1, 2, 1, 1 } needs 39 weights.
size_t weightCount (const Shape& s)
{
    return nam::lstm::LSTM::weight_count (s.layers, s.inputSize, s.hidden, s.outChannels);
}

std::unique_ptr<nam::lstm::LSTM> buildLstm (const Shape& shape, const std::vector<float>& weights, double sampleRate = 48000.0)
{
    auto model = nam::create_dsp_from_json (modelObject ("LSTM", lstmConfig (shape), weights, sampleRate));
    auto* lstm = dynamic_cast<nam::lstm::LSTM*> (model.get());
    EXPECT_NE (lstm, nullptr);
    // Gives up the base-class pointer's ownership before the typed pointer takes over the same
    // object, so that it is deleted once.
    model.release();
    return std::unique_ptr<nam::lstm::LSTM> (lstm);
}

// The model written out plainly in double precision from the flat weight list.
class ReferenceLstm
{
public:
    // Reads the list in the order the model must use: per layer the matrix, the biases, the first
    // hidden state and the first cell state, then the head's weights and biases. Shape { 2, 2, 9,
    // 2, 3 } takes 36 * 11 + 36 + 9 + 9 = 450 values for layer 0, 36 * 18 + 36 + 9 + 9 = 702 for
    // layer 1 and 27 + 3 for the head, 1182 in all.
    ReferenceLstm (const Shape& shape, const std::vector<float>& weights) : s (shape)
    {
        size_t at = 0;
        for (int l = 0; l < s.layers; ++l)
        {
            Layer layer;
            // Layers above the first read the hidden state of the layer below, so their matrices
            // have 2 * hidden columns.
            layer.inputs = l == 0 ? s.inputSize : s.hidden;
            const int columns = layer.inputs + s.hidden;
            for (int i = 0; i < 4 * s.hidden * columns; ++i)
                layer.weight.push_back (weights[at++]);
            for (int i = 0; i < 4 * s.hidden; ++i)
                layer.bias.push_back (weights[at++]);
            for (int i = 0; i < s.hidden; ++i)
                layer.hidden.push_back (weights[at++]);
            for (int i = 0; i < s.hidden; ++i)
                layer.cell.push_back (weights[at++]);
            layers.push_back (layer);
        }
        for (int i = 0; i < s.outChannels * s.hidden; ++i)
            headWeight.push_back (weights[at++]);
        for (int i = 0; i < s.outChannels; ++i)
            headBias.push_back (weights[at++]);
    }

    // One frame: in_channels samples in, out_channels samples out.
    std::vector<double> step (const std::vector<double>& frame)
    {
        std::vector<double> x (static_cast<size_t> (s.inputSize), 0.0);
        // Entries without a channel keep their 0. The samples are rounded to float first, because
        // the model works on single-precision input and the reference must start from the same
        // values.
        for (int k = 0; k < std::min (s.inChannels, s.inputSize); ++k)
            x[static_cast<size_t> (k)] = static_cast<float> (frame[static_cast<size_t> (k)]);
        const int h = s.hidden;
        for (auto& layer : layers)
        {
            // Joins the layer's input with its hidden state from the previous frame. It is a copy,
            // so the update further down cannot disturb the sums.
            std::vector<double> xh (x);
            xh.insert (xh.end(), layer.hidden.begin(), layer.hidden.end());
            std::vector<double> gates (static_cast<size_t> (4 * h));
            // The rows come in four blocks of h: input gate, forget gate, candidate value and
            // output gate. A different block order would still run but give other results.
            for (int r = 0; r < 4 * h; ++r)
            {
                double sum = layer.bias[static_cast<size_t> (r)];
                for (size_t c = 0; c < xh.size(); ++c)
                    sum += layer.weight[static_cast<size_t> (r) * xh.size() + c] * xh[c];
                gates[static_cast<size_t> (r)] = sum;
            }
            auto sigmoid = [] (double v) { return 1.0 / (1.0 + std::exp (-v)); };
            for (int j = 0; j < h; ++j)
            {
                const auto u = static_cast<size_t> (j);
                // The old cell value is scaled by the forget gate, then the candidate enters
                // through the input gate. This has to come before the next line, where the hidden
                // state is taken from the new cell value.
                layer.cell[u] = sigmoid (gates[u + h]) * layer.cell[u] + sigmoid (gates[u]) * std::tanh (gates[u + 2 * h]);
                layer.hidden[u] = sigmoid (gates[u + 3 * h]) * std::tanh (layer.cell[u]);
            }
            // After the last layer x holds h values, which the head below relies on. The reference
            // therefore needs at least one layer.
            x = layer.hidden;
        }
        std::vector<double> out (static_cast<size_t> (s.outChannels));
        for (int k = 0; k < s.outChannels; ++k)
        {
            double sum = headBias[static_cast<size_t> (k)];
            for (int j = 0; j < h; ++j)
                sum += headWeight[static_cast<size_t> (k * h + j)] * x[static_cast<size_t> (j)];
            out[static_cast<size_t> (k)] = sum;
        }
        return out;
    }

private:
    // hidden and cell start from the weight list and are then overwritten on each step. One
    // reference object thus follows one signal from its beginning and cannot be reused for a
    // second run.
    struct Layer
    {
        int inputs = 0;
        std::vector<double> weight, bias, hidden, cell;
    };
    Shape s;
    std::vector<Layer> layers;
    std::vector<double> headWeight, headBias;
};

// channels x frames signals; channel k is the test signal with seed k + 1.
std::vector<std::vector<double>> multiChannelSignal (int channels, size_t frames)
{
    std::vector<std::vector<double>> signal;
    for (int k = 0; k < channels; ++k)
        signal.push_back (enginetest::testSignal (frames, static_cast<unsigned> (k + 1)));
    return signal;
}

// Takes the maximum and not a mean, so that one wrong channel cannot hide behind good ones. actual
// needs at least as many channels as expected.
double worstChannelError (const std::vector<std::vector<double>>& actual, const std::vector<std::vector<double>>& expected)
{
    double worst = 0.0;
    for (size_t k = 0; k < expected.size(); ++k)
        worst = std::max (worst, relativeRms (actual[k], expected[k]));
    return worst;
}

} // namespace

TEST (LstmModel, matchesADoublePrecisionLstmForEveryShapeAndKernelLevel)
{
    const Shape shapes[] = {
        { 1, 1, 16, 1, 1 }, { 1, 1, 24, 1, 1 }, { 1, 1, 3, 1, 1 },  // padded hidden units
        { 2, 1, 5, 1, 1 },  { 3, 1, 8, 1, 1 },  { 1, 1, 40, 1, 1 }, // stacks; several gate tiles
        { 2, 2, 9, 2, 3 },                                           // several channels
        { 1, 3, 4, 2, 1 },                                           // input entries past in_channels stay 0
    };
    for (const auto& shape : shapes)
        for (KernelLevel level : { KernelLevel::baseline, KernelLevel::avx2_fma })
        {
            // The seed depends only on the shape, 16 * 7 + 1 = 113 for the first one, so both
            // kernel levels are tested with the same weights.
            const auto weights = randomWeights (weightCount (shape), static_cast<unsigned> (shape.hidden * 7 + shape.layers), 0.5f);
            auto model = buildLstm (shape, weights);
            model->set_kernel_level (level);
            // Built anew for each level, because its states move on with every frame.
            ReferenceLstm reference (shape, weights);

            const auto input = multiChannelSignal (shape.inChannels, 3000);
            std::vector<std::vector<double>> expected (static_cast<size_t> (shape.outChannels), std::vector<double> (3000));
            for (size_t t = 0; t < 3000; ++t)
            {
                // The signals are stored by channel, while the reference takes one frame at a
                // time, so sample t of each channel is gathered here and the results are spread
                // out again below.
                std::vector<double> frame;
                for (const auto& channel : input)
                    frame.push_back (channel[t]);
                const auto out = reference.step (frame);
                for (size_t k = 0; k < out.size(); ++k)
                    expected[k][t] = out[k];
            }
            EXPECT_LT (worstChannelError (runModel (*model, input, shape.outChannels, 3000), expected), 1e-5)
                << "layers " << shape.layers << " hidden " << shape.hidden << " level " << static_cast<int> (level);
        }
}

TEST (LstmModel, startsFromTheHiddenAndCellStateStoredInTheWeights)
{
    // H = 2, one input. Input gates shut (bias -40), forget gates open (bias 40), so the
    // first step keeps the stored cell state c0; the output gates read x and the stored
    // hidden state h0 through known weights: y = sum_j head_j sigmoid(o_j) tanh(c0_j) + b.
    const Shape shape { 1, 1, 2, 1, 1 };
    // Whatever is not set below stays 0, including the candidate rows, the output gates' biases
    // and the weight of h0[0] in row 7.
    std::vector<float> weights (weightCount (shape), 0.0f);
    // Rows of 3 columns (x, h0[0], h0[1]); output gate rows are 6 and 7.
    weights[6 * 3 + 0] = 0.5f;
    weights[6 * 3 + 1] = 1.0f;
    weights[6 * 3 + 2] = -2.0f;
    weights[7 * 3 + 0] = -0.25f;
    weights[7 * 3 + 2] = 0.75f;
    // The 8 rows of 3 fill 0 to 23. The biases follow at 24 to 31, h0 at 32, c0 at 34, the head's
    // weights at 36 and its bias at 38, which makes 39 values.
    const size_t bias = 8 * 3;
    // sigmoid(-40) is about 4e-18 and sigmoid(40) is 1 to within float precision, so c0 passes
    // through practically unchanged.
    weights[bias + 0] = weights[bias + 1] = -40.0f;
    weights[bias + 2] = weights[bias + 3] = 40.0f;
    const size_t h0 = bias + 8, c0 = h0 + 2, head = c0 + 2;
    weights[h0] = 0.3f;
    weights[h0 + 1] = -0.6f;
    weights[c0] = 0.8f;
    weights[c0 + 1] = -1.5f;
    weights[head] = 1.25f;
    weights[head + 1] = -0.5f;
    weights[head + 2] = 0.1f;

    auto model = buildLstm (shape, weights);
    const double x = 0.4;
    auto sigmoid = [] (double v) { return 1.0 / (1.0 + std::exp (-v)); };
    // o0 = 0.2 + 0.3 + 1.2 = 1.7 and o1 = -0.1 - 0.45 = -0.55, which leads to an output of about
    // 0.967. Swapped states or misplaced rows would change it.
    const double o0 = 0.5 * x + 1.0 * 0.3 - 2.0 * -0.6;
    const double o1 = -0.25 * x + 0.75 * -0.6;
    const double expected = 1.25 * sigmoid (o0) * std::tanh (0.8) - 0.5 * sigmoid (o1) * std::tanh (-1.5) + 0.1;

    // A single sample is enough and also necessary: the stored hidden state acts directly on the
    // first step only, after which it is overwritten.
    const auto output = enginetest::processInBlocks (*model, { x }, 1);
    EXPECT_NEAR (output[0], expected, 1e-6);
}

TEST (LstmModel, withoutLayersPassesTheInputThroughInSinglePrecision)
{
    // Two inputs and three outputs, so that the third output shows what happens to a channel
    // without an input: it is 0. The random head weights must leave no trace in the output.
    const Shape shape { 0, 1, 4, 2, 3 };
    // The head is still read: 3 x 4 weights and 3 biases.
    auto model = buildLstm (shape, randomWeights (weightCount (shape), 5, 1.0f));
    ASSERT_EQ (weightCount (shape), 15u);
    const auto input = multiChannelSignal (2, 64);
    const auto output = runModel (*model, input, 3, 64);
    for (size_t t = 0; t < 64; ++t)
    {
        // Exact equality is intended. The one permitted change is the rounding from double to
        // float.
        EXPECT_EQ (output[0][t], static_cast<double> (static_cast<float> (input[0][t])));
        EXPECT_EQ (output[1][t], static_cast<double> (static_cast<float> (input[1][t])));
        EXPECT_EQ (output[2][t], 0.0);
    }
}

TEST (LstmModel, warmsUpForHalfASecondAtTheModelRate)
{
    // Half the rate, rounded down and at least 1: a rate of 3 gives 1.5 and so 1, and a negative
    // rate still gives 1.
    const std::pair<double, int> cases[] = { { 48000.0, 24000 }, { 44100.0, 22050 }, { 4.0, 2 }, { 3.0, 1 }, { -1.0, 1 } };
    const Shape shape { 1, 1, 2, 1, 1 };
    for (const auto& [rate, count] : cases)
        EXPECT_EQ (buildLstm (shape, std::vector<float> (weightCount (shape)), rate)->warm_up_sample_count(), count) << rate;
}

TEST (LstmModel, blockSizesAfterOneResetAtTheMaximumLeaveTheOutputUnchanged)
{
    const Shape shape { 2, 1, 16, 1, 1 };
    const auto weights = randomWeights (weightCount (shape), 11, 0.5f);
    const auto input = enginetest::testSignal (9000);

    auto run = [&] (int blockSize) {
        // A fresh model per run, so that each block size starts from the stored states and not
        // from where the last run ended.
        auto model = buildLstm (shape, weights);
        model->reset (48000.0, 4096);
        return enginetest::processInBlocks (*model, input, blockSize);
    };
    const auto whole = run (4096);
    // 1 and 7 make many short calls, while 9000 is the whole signal at once and more than twice
    // the maximum given to reset().
    for (int block : { 1, 7, 64, 4096, 9000 })
        EXPECT_LT (relativeRms (run (block), whole), 1e-5) << block;
}

TEST (LstmModel, wideAndBaselineKernelsAgree)
{
    // The comparison says something only on a CPU that can run both levels.
    if (nam::lstm::detected_kernel_level() != KernelLevel::avx2_fma)
        PELORIN_SKIP_UNLESS_REQUIRED ("this CPU runs only the baseline kernels");
    for (int hidden : { 16, 24, 3 })
    {
        const Shape shape { 1, 1, hidden, 1, 1 };
        const auto weights = randomWeights (weightCount (shape), static_cast<unsigned> (hidden), 0.6f);
        auto wide = buildLstm (shape, weights);
        auto baseline = buildLstm (shape, weights);
        // The returned level is checked so that the test cannot end up comparing baseline with
        // baseline unnoticed.
        EXPECT_EQ (wide->set_kernel_level (KernelLevel::avx2_fma), KernelLevel::avx2_fma);
        EXPECT_EQ (baseline->set_kernel_level (KernelLevel::baseline), KernelLevel::baseline);
        const auto input = enginetest::testSignal (20000);
        EXPECT_LT (relativeRms (enginetest::processInBlocks (*wide, input, 512), enginetest::processInBlocks (*baseline, input, 512)), 1e-5) << hidden;
    }
}

TEST (LstmModel, processingAllocatesAndLocksNothingAndZeroFramesTouchNothing)
{
    const Shape shape { 2, 1, 24, 1, 1 };
    auto model = buildLstm (shape, randomWeights (weightCount (shape), 3, 0.5f));
    model->reset (48000.0, 512);
    // 42 marks the output buffer. A call with zero frames that cleared or wrote the first sample
    // would be noticed.
    std::vector<double> in (enginetest::testSignal (2048)), out (2048, 42.0);
    double* inputs[] = { in.data() };
    double* outputs[] = { out.data() };

    model->process (inputs, outputs, 0);
    EXPECT_EQ (out[0], 42.0);

    // Created after the model, the buffers and reset() have done their allocating, since it counts
    // what happens from here on.
    realtime::RealtimeGuard guard;
    // 2048 is above the maximum of 512 given to reset(), and must still cause no allocation. Each
    // call starts at the front of the buffers, whose length is the largest block.
    for (int block : { 512, 1, 7, 64, 2048 })
        model->process (inputs, outputs, block);
    model->process_sample();
    // The counts are taken before the expectations run, so that nothing the test framework does
    // there is counted.
    const auto violations = guard.violations();
    EXPECT_EQ (violations.allocations, 0u);
    EXPECT_EQ (violations.locks, 0u);
}
