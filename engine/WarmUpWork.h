#pragma once

// What one model's warm-up may cost, judged before the model is built.
//
// Every reset warms a model up: it runs warm_up_sample_count() frames of silence through
// the network (DSP.h), its receptive field for a WaveNet or a ConvNet, half a second of
// its rate for an LSTM. The loader does it on its latency probe and on the played model,
// and the slot again whenever the host prepares. A file's dilations cost only history
// memory (ModelMemory.h), so a small file could ask for a warm-up of many seconds, held
// on whichever thread loads it (the host's, while a project is restored).
//
// The work is counted as the warm-up's frames times the model's multiply-adds a frame.
// Each weight of a model's list takes part in one multiply-add a frame (the taps of every
// convolution, the 1x1 mixes, the gates, the heads; a bias, a stored state or a scale
// counts as one too). Each layer's step adds layer_step_multiply_adds besides: what it
// does a frame apart from its weights (its activation, its sums, the step itself), which
// for a narrow layer outweighs its weights many times. A WaveNet adds what its condition
// model costs a frame, since it runs that model on every frame of its own. Each
// architecture judges its model with check_warm_up_work before it builds anything sized by
// the file; past max_warm_up_multiply_adds it throws std::runtime_error "Model warm-up
// needs more than 4000 million multiply-adds.", which the loader turns into a failed load
// like any other model error.
//
// The bound is far above any trained model's: the standard WaveNet (16 and 8 channels,
// dilations 1 to 512) warms up with about 80 million multiply-adds, the A2 shapes with at
// most 120 million, an LSTM of 32 units at 48 kHz with about 120 million. At the bound a
// warm-up takes a few tenths of a second on a desktop processor (measured on Zen 3: 0.15 to
// 0.35 s for LSTMs, wide WaveNets and WaveNets of 1 to 100 one-channel layers alike).

#include <cstdint>

namespace nam
{

// The most multiply-adds one warm-up of one model may take.
inline constexpr std::uint64_t max_warm_up_multiply_adds = 4000000000;

// What a layer's step costs a frame besides its weights, as multiply-adds: measured, a
// frame of a one-channel WaveNet layer takes as long as 500 multiply-adds of a wide one.
inline constexpr std::uint64_t layer_step_multiply_adds = 256;

// The multiply-adds a frame of a model with `weights` weights in `layer_steps` layer steps
// that runs nested models costing `nested` a frame; UINT64_MAX when that overflows.
std::uint64_t frame_multiply_adds (std::uint64_t weights, std::uint64_t layer_steps, std::uint64_t nested = 0);

// frames times multiply_adds_per_frame; UINT64_MAX when that overflows.
std::uint64_t warm_up_multiply_adds (std::uint64_t frames, std::uint64_t multiply_adds_per_frame);

// The work of a warm-up of `frames` frames at `multiply_adds_per_frame` each; throws the
// message above when it passes max_warm_up_multiply_adds.
std::uint64_t check_warm_up_work (std::uint64_t frames, std::uint64_t multiply_adds_per_frame);

} // namespace nam
