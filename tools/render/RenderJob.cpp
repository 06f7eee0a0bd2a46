/*
 * Turns the command line into options, then runs the job in one pass: load the model, read all
 * samples, process them block by block into a second buffer and write that buffer out. Both input
 * files are read and checked before any output is written, so a bad model or input leaves an
 * earlier result as it was. The failures it checks for are thrown as std::runtime_error for the
 * caller to print.
 */
#include "RenderJob.h"

#include "engine/ModelFactory.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <vector>

namespace render
{
namespace
{
const char* const usage = "usage: pelorin_render MODEL.nam IN.f32 OUT.f32 [--block N]";

constexpr int largestBlock = 1 << 20;

// Accepts the text only if the number uses up every character: for "64x" stol stops after 2 of 3
// characters, so the text is rejected. Text that is no number or overflows long ends in the same
// message. Empty text does match used == 0, but is caught because value is still 0.
int parseBlockSize (const std::string& text)
{
    size_t used = 0;
    long value = 0;
    try
    {
        value = std::stol (text, &used);
    }
    catch (const std::exception&)
    {
        used = 0;
    }
    if (used != text.size() || value < 1 || value > largestBlock)
        throw std::runtime_error ("--block needs a whole number from 1 to " + std::to_string (largestBlock) + " (got '" + text + "')");
    return static_cast<int> (value);
}

std::vector<char> readWholeFile (const std::string& path, const char* what)
{
    std::ifstream stream (path, std::ios::binary);
    if (! stream)
        throw std::runtime_error (std::string ("cannot open ") + what + " '" + path + "': " + std::strerror (errno));
    std::vector<char> bytes ((std::istreambuf_iterator<char> (stream)), std::istreambuf_iterator<char>());
    if (stream.bad())
        throw std::runtime_error (std::string ("cannot read ") + what + " '" + path + "'");
    return bytes;
}

std::unique_ptr<nam::DSP> loadModel (const std::string& path)
{
    const auto bytes = readWholeFile (path, "model");
    nlohmann::json model;
    try
    {
        model = nlohmann::json::parse (bytes.begin(), bytes.end());
    }
    catch (const std::exception& error)
    {
        throw std::runtime_error ("model '" + path + "' is not valid JSON: " + error.what());
    }

    std::unique_ptr<nam::DSP> dsp;
    try
    {
        dsp = nam::create_dsp_from_json (model);
    }
    catch (const std::exception& error)
    {
        throw std::runtime_error ("model '" + path + "' cannot be loaded: " + error.what());
    }
    // render() hands process() a single channel pointer each way, so a model with more channels
    // would index past those arrays.
    if (dsp->num_input_channels() != 1 || dsp->num_output_channels() != 1)
        throw std::runtime_error ("model '" + path + "' is not mono (" + std::to_string (dsp->num_input_channels()) + " in, "
                                  + std::to_string (dsp->num_output_channels()) + " out)");
    return dsp;
}

std::vector<float> readSamples (const std::string& path)
{
    const auto bytes = readWholeFile (path, "input");
    if (bytes.size() % sizeof (float) != 0)
        throw std::runtime_error ("input '" + path + "' is not raw float32: its size (" + std::to_string (bytes.size())
                                  + " bytes) is not a multiple of 4");
    std::vector<float> samples (bytes.size() / sizeof (float));
    // Copied rather than cast, since a char buffer need not be aligned for float. The bytes are
    // taken in the machine's own order.
    std::memcpy (samples.data(), bytes.data(), bytes.size());
    return samples;
}
} // namespace

// Options may stand before, between or after the three paths, and a repeated --block keeps the
// last value. Other arguments that start with "--" are refused, so a file of such a name has to be
// given as "./--name".
RenderOptions parseArguments (int argc, const char* const* argv)
{
    std::vector<std::string> positional;
    RenderOptions options;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--block")
        {
            if (i + 1 >= argc)
                throw std::runtime_error ("--block needs a value; " + std::string (usage));
            options.blockSize = parseBlockSize (argv[++i]);
        }
        else if (argument.rfind ("--", 0) == 0)
            throw std::runtime_error ("unknown option '" + argument + "'; " + usage);
        else
            positional.push_back (argument);
    }
    if (positional.size() != 3)
        throw std::runtime_error (usage);
    options.modelPath = positional[0];
    options.inputPath = positional[1];
    options.outputPath = positional[2];
    return options;
}

void render (const RenderOptions& options)
{
    auto model = loadModel (options.modelPath);
    const auto input = readSamples (options.inputPath);

    // A rate of zero or less is treated as the model stating none, and 48 kHz is used instead.
    const double modelRate = model->get_expected_sample_rate() > 0.0 ? model->get_expected_sample_rate() : 48000.0;
    model->reset (modelRate, options.blockSize);

    std::vector<float> output (input.size());
    std::vector<double> blockIn (static_cast<size_t> (options.blockSize)), blockOut (static_cast<size_t> (options.blockSize));
    for (size_t start = 0; start < input.size(); start += static_cast<size_t> (options.blockSize))
    {
        // The last block may be short: 150 samples in blocks of 64 run as 64, 64 and 22, so no
        // call exceeds the size given to reset().
        const size_t frames = std::min (static_cast<size_t> (options.blockSize), input.size() - start);
        for (size_t i = 0; i < frames; ++i)
            blockIn[i] = input[start + i];
        double* in[] = { blockIn.data() };
        double* out[] = { blockOut.data() };
        model->process (in, out, static_cast<int> (frames));
        for (size_t i = 0; i < frames; ++i)
            output[start + i] = static_cast<float> (blockOut[i]);
    }

    const std::filesystem::path target (options.outputPath);
    auto partial = target;
    // For out.f32 this is out.f32.partial in the same directory, which keeps the later rename
    // within one file system.
    partial += ".partial";
    {
        std::ofstream stream (partial, std::ios::binary | std::ios::trunc);
        if (! stream)
            throw std::runtime_error ("cannot write output '" + partial.string() + "': " + std::strerror (errno));
        stream.write (reinterpret_cast<const char*> (output.data()), static_cast<std::streamsize> (output.size() * sizeof (float)));
        stream.close();
        // close() has flushed the buffer, so a late write error shows up here, before the rename
        // could replace the target.
        if (! stream)
        {
            std::error_code ignored;
            std::filesystem::remove (partial, ignored);
            throw std::runtime_error ("cannot write output '" + partial.string() + "'");
        }
    }
    std::error_code error;
    std::filesystem::rename (partial, target, error);
    if (error)
    {
        std::filesystem::remove (partial, error);
        throw std::runtime_error ("cannot move output into place at '" + target.string() + "'");
    }
}

} // namespace render
