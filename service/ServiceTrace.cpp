/*
 * Formats requests, files and texts as single log lines and passes finished lines to one
 * process-wide sink. The formatting functions are independent of the sink; the three functions
 * that use it share one mutex.
 */
#include "service/ServiceTrace.h"

#include <mutex>

namespace Karvo::Pelorin::Tone3000
{
namespace
{

struct Sink
{
    std::mutex lock;
    std::function<void (const juce::String&)> function;
};

Sink& sink()
{
    static Sink instance;
    return instance;
}

} // namespace

void traceServiceLine (const juce::String& line)
{
    auto& s = sink();
    // The lock is held during the call, so lines arrive one at a time, and the sink must not call
    // back into the sink functions here, which would lock the same mutex again.
    const std::scoped_lock guard (s.lock);

    if (s.function)
        s.function (line);
}

bool hasServiceTraceSink()
{
    auto& s = sink();
    const std::scoped_lock guard (s.lock);
    return static_cast<bool> (s.function);
}

void setServiceTraceSinkForTesting (std::function<void (const juce::String&)> function)
{
    auto& s = sink();
    const std::scoped_lock guard (s.lock);
    s.function = std::move (function);
}

juce::String redactUrlForLog (const juce::String& text)
{
    const auto trimmed = text.trim();
    const auto query = trimmed.indexOfChar ('?');
    return query < 0 ? trimmed : trimmed.substring (0, query) + "?<redacted>";
}

juce::String describeFileForLog (const juce::File& file)
{
    if (file == juce::File())
        return "<none>";

    // A directory is not a file here: it reads "exists=no" and gets no size.
    auto text = file.getFullPathName().quoted() + " exists=" + (file.existsAsFile() ? "yes" : "no");

    if (file.existsAsFile())
        text << " bytes=" << file.getSize();

    return text;
}

juce::String shortenForLog (const juce::String& text)
{
    if (text.isEmpty())
        return "<empty>";

    // From 13 characters on, 4 + 3 + 6 is never longer than the input: "abcdefghijklm" becomes
    // "abcd...hijklm".
    if (text.length() > 12)
        return text.substring (0, 4) + "..." + text.getLastCharacters (6);

    return text;
}

juce::String escapeForLog (const juce::String& text)
{
    // Escaping comes before the cut, so each line break counts as two characters towards the 800.
    auto escaped = text.replace ("\r", "\\r").replace ("\n", "\\n");
    return escaped.length() > 800 ? escaped.substring (0, 800) + "..." : escaped;
}

juce::String describeRequestForLog (const HttpRequest& request)
{
    const auto number = static_cast<int> (request.method);
    // The range is checked on the number first, so httpMethodWord sees only values from 0 to 3.
    const auto word = number >= 0 && number <= 3 ? httpMethodWord (request.method) : juce::String ("UNKNOWN");
    return word + " " + redactUrlForLog (request.url.toString (false));
}

} // namespace Karvo::Pelorin::Tone3000
