#pragma once

// Renders a mono raw float32 file through a ".nam" model at the model's own rate.
// The output is written to a temporary file beside the target and renamed into place
// only when complete, so a failed run never leaves a partial file that looks finished.

#include <string>

namespace render
{

struct RenderOptions
{
    std::string modelPath;
    std::string inputPath;
    std::string outputPath;
    int blockSize = 64;
};

// Parses the command line; throws std::runtime_error with a one-line usage message.
RenderOptions parseArguments (int argc, const char* const* argv);

// Runs the whole job; throws std::runtime_error with a one-line message on failure.
void render (const RenderOptions& options);

} // namespace render
