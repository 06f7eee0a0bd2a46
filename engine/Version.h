#pragma once

#include <memory>
#include <string>

namespace nam
{

struct Version
{
    int major = 0;
    int minor = 0;
    int patch = 0;
};

// Ordered by how well a version is supported.
enum class VersionSupport
{
    Unsupported = 0,
    Partial = 1,
    Full = 2
};

class IVersionSupportChecker
{
public:
    virtual ~IVersionSupportChecker() = default;
    virtual VersionSupport check (const std::string& version) = 0;
};

// Splits "major.minor.patch"; throws std::invalid_argument for an empty, non-numeric or
// negative component and std::out_of_range for one beyond 32 bits.
Version parse_version_string (const std::string& s);

// Returns for a fully or partially supported version (warning on stderr for the latter);
// throws std::runtime_error "Model config is an unsupported version <v>." otherwise.
void check_model_version (const std::string& version);

} // namespace nam
