#pragma once

// What an action throws, with the kind of exception, for the error-table tests.

#include <nlohmann/json.hpp>

#include <functional>
#include <stdexcept>
#include <string>

namespace enginetest
{

struct ThrownError
{
    std::string kind; // "json", "invalid_argument", "runtime_error", "other" or "none"
    std::string message;
};

inline ThrownError thrownError (const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const nlohmann::json::exception& error)
    {
        return { "json", error.what() };
    }
    catch (const std::invalid_argument& error)
    {
        return { "invalid_argument", error.what() };
    }
    catch (const std::runtime_error& error)
    {
        return { "runtime_error", error.what() };
    }
    catch (const std::exception& error)
    {
        return { "other", error.what() };
    }
    return { "none", "" };
}

} // namespace enginetest
