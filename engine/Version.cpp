/*
 * Decides whether a model's version text is accepted. check_model_version asks each checker in a
 * mutex-guarded process-wide list, combines the verdicts, then throws, warns on stderr or returns.
 * The built-in checker tests the text's shape before parsing, so malformed text yields a verdict
 * instead of a parse exception; a component too large for an int still throws.
 */
#include "Version.h"

#include <iostream>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace nam
{
namespace
{
// Three ten-digit numbers and their two dots: room for every 32-bit version, also written
// with leading zeros. Longer texts come only from damaged or hostile files.
constexpr size_t longest_version = 32;

// Whether the whole text is three runs of ASCII digits joined by single dots. One pass and
// no recursion: a pattern matcher recursing per character ran out of stack on a version of
// tens of thousands of digits.
bool has_version_shape (const std::string& version)
{
    if (version.size() > longest_version)
        return false;

    int runs = 0;
    size_t digitsInRun = 0;
    for (const char c : version)
    {
        if (c >= '0' && c <= '9')
        {
            ++digitsInRun;
            continue;
        }
        if (c != '.' || digitsInRun == 0 || runs == 2)
            return false;
        ++runs;
        digitsInRun = 0;
    }
    return runs == 2 && digitsInRun > 0;
}

class CoreVersionSupportChecker final : public IVersionSupportChecker
{
public:
    VersionSupport check (const std::string& version) override
    {
        if (! has_version_shape (version))
            return VersionSupport::Unsupported;

        const auto v = parse_version_string (version);
        const auto maximum = parse_version_string ("0.7.0");
        const auto minimum = parse_version_string ("0.5.0");

        const auto below = [] (const Version& a, const Version& b)
        {
            if (a.major != b.major)
                return a.major < b.major;
            if (a.minor != b.minor)
                return a.minor < b.minor;
            return a.patch < b.patch;
        };

        // With these limits 0.4.9 is unsupported, 0.5.0 to 0.7.0 are full, 0.7.1 is partial and
        // 0.8.0 is unsupported.
        if (below (v, minimum))
            return VersionSupport::Unsupported;
        // The minor numbers are compared whatever the major is, which works while the maximum's
        // major is 0; a maximum of 1.0.0 would refuse 0.7.0 here.
        if (v.major > maximum.major || v.minor > maximum.minor)
            return VersionSupport::Unsupported;
        if (v.major == maximum.major && v.minor == maximum.minor && v.patch > maximum.patch)
            return VersionSupport::Partial;
        return VersionSupport::Full;
    }
};

struct CheckerList
{
    std::mutex mutex;
    std::vector<std::shared_ptr<IVersionSupportChecker>> checkers { std::make_shared<CoreVersionSupportChecker>() };
};

CheckerList& checker_list()
{
    static CheckerList list;
    return list;
}

int parse_component (const std::string& text, const std::string& whole)
{
    int value = 0;
    try
    {
        // stoi skips leading spaces, takes a sign and ignores what follows the digits, so "12abc"
        // reads as 12; strict callers check the shape first. Empty text, as from a missing
        // component, throws invalid_argument.
        value = std::stoi (text);
    }
    catch (const std::out_of_range&)
    {
        throw std::out_of_range ("Version string out of range: " + whole);
    }
    catch (const std::invalid_argument&)
    {
        throw std::invalid_argument ("Invalid version string: " + whole);
    }
    if (value < 0)
        throw std::invalid_argument ("Negative version component: " + whole);
    return value;
}
} // namespace

Version parse_version_string (const std::string& s)
{
    const auto firstDot = s.find ('.');
    const auto majorText = s.substr (0, firstDot);
    std::string minorText, patchText;
    if (firstDot != std::string::npos)
    {
        const auto secondDot = s.find ('.', firstDot + 1);
        minorText = s.substr (firstDot + 1, secondDot == std::string::npos ? std::string::npos : secondDot - firstDot - 1);
        // The patch text stops at a newline. Without one, find returns npos and the oversized
        // count is cut by substr to the end of the text.
        if (secondDot != std::string::npos)
            patchText = s.substr (secondDot + 1, s.find ('\n', secondDot + 1) - secondDot - 1);
    }

    Version v;
    v.major = parse_component (majorText, s);
    v.minor = parse_component (minorText, s);
    v.patch = parse_component (patchText, s);
    return v;
}

void check_model_version (const std::string& version)
{
    auto support = VersionSupport::Unsupported;
    {
        auto& list = checker_list();
        // The lock is held while the checkers run, so a checker must not call check_model_version
        // itself: the mutex is not recursive.
        const std::lock_guard<std::mutex> lock (list.mutex);
        // The highest enumerator wins, so one checker can accept a version that another refuses,
        // and the order of the VersionSupport values matters.
        for (const auto& checker : list.checkers)
            support = std::max (support, checker->check (version));
    }

    if (support == VersionSupport::Unsupported)
        throw std::runtime_error ("Model config is an unsupported version " + version + ".");
    if (support == VersionSupport::Partial)
    {
        std::cerr << "Model config is a partially-supported version " << version << ". Continuing with partial support." << std::endl;
    }
}

} // namespace nam
