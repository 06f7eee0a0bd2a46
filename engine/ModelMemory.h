#pragma once

// What one model may take of memory, judged before each allocation.
//
// A model file's sizes (channel counts, kernel sizes, dilations, group counts, layer and
// block counts) decide how much the engine allocates: weight matrices and their packed
// copies, input histories, block buffers, per-layer records. Every allocation whose size a
// file decides is charged here first, so a file asking for gigabytes is refused before
// anything of that size exists, whatever its weight list holds.
//
// Charges add up in a running total on the calling thread while a scope is open. The
// factory opens one around each build (nested models join the build of their parent), and
// a model opens one around each sizing (reset), starting from what its build was charged:
// weights, histories and buffers are judged together against max_model_bytes. Past it a
// charge throws std::runtime_error "Model sizes need more than 256 MB of memory.", which
// the loader turns into a failed load like any other model error. Charges are estimates
// of the allocations they stand before (per-allocation overhead included).
//
// Buffers that grow with the block size are charged for blocks of sizing_frames, whatever
// block the model is sized for: the verdict on a model then never depends on the host, so
// a model that loaded is never refused when the host prepares again at another block size
// (a host asking for longer blocks gets buffers that grow with them, as any plug-in's do).

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace nam
{

// The most one model's build and sizing may claim, in bytes.
inline constexpr std::size_t max_model_bytes = std::size_t (256) << 20;

// What the heap adds to each separate allocation, charged with every matrix or vector
// that a count decides the number of.
inline constexpr std::size_t heap_block_overhead = 32;

// The block length at which block buffers are judged: longer than any real host block.
inline constexpr std::int64_t sizing_frames = 8192;

// The product of `counts` times `element_bytes`; SIZE_MAX when it overflows, 0 when a
// count is negative (a negative size is refused where it is used).
std::size_t model_bytes (std::size_t element_bytes, std::initializer_list<std::int64_t> counts);

// The sum of `parts`; SIZE_MAX when it overflows.
std::size_t saturating_sum (std::initializer_list<std::size_t> parts);

// Adds `bytes` to the calling thread's running total; throws when the total would pass
// max_model_bytes. Outside any scope a charge is judged alone.
void charge_model_memory (std::size_t bytes);

// Shorthand: charges model_bytes (element_bytes, counts).
inline void charge_model_memory (std::size_t element_bytes, std::initializer_list<std::int64_t> counts)
{
    charge_model_memory (model_bytes (element_bytes, counts));
}

// Charges one float buffer of `rows` rows and sizing_frames columns.
inline void charge_block_buffer (std::int64_t rows)
{
    charge_model_memory (saturating_sum ({ model_bytes (sizeof (float), { rows, sizing_frames }), heap_block_overhead }));
}

// Opens a running total on this thread, or joins the one already open. The outermost
// scope starts the total at `held` (what the model being sized already holds); a joining
// scope ignores it. Not copyable; scopes end in reverse order of opening.
class ModelMemoryScope
{
public:
    explicit ModelMemoryScope (std::size_t held = 0);
    ~ModelMemoryScope();

    ModelMemoryScope (const ModelMemoryScope&) = delete;
    ModelMemoryScope& operator= (const ModelMemoryScope&) = delete;

    // What was charged since this scope opened (`held` not counted).
    std::size_t charged() const;

private:
    std::size_t start;
};

} // namespace nam
