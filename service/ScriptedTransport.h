#pragma once

// A transport that plays a script instead of talking to a server: header lines and body
// pieces handed to the exchange in order, statuses and announced lengths as a real
// transport would report them, and the way it ends. The exchange's tests and its fuzz
// target drive it with what no server on hand would send.

#include "service/HttpTransport.h"

#include <string>
#include <vector>

namespace Karvo::Pelorin::Tone3000
{

class ScriptedTransport final : public HttpTransport
{
public:
    struct Step
    {
        enum class Kind
        {
            headerLine, // `bytes` to the header reader
            body,       // `bytes` to the body reader
            status,     // from now on the status is `number`
            announced,  // from now on the announced length is `number`
            end         // stop here, ending as `end`
        };

        Kind kind = Kind::headerLine;
        std::string bytes;
        std::int64_t number = 0;
        TransportEnd end = TransportEnd::complete;
    };

    // [any thread] The steps so far, to add to.
    std::vector<Step> steps;

    // [any thread] How often the exchange ran the script (none when it refused the request).
    int runs = 0;

    // [any thread] The script ends as `complete` unless an `end` step says otherwise.
    TransportEnd run (Receiver& receiver, const std::function<bool()>& keepGoing) override
    {
        ++runs;

        for (const auto& step : steps)
        {
            if (keepGoing && ! keepGoing())
                return finish (TransportEnd::interrupted);

            switch (step.kind)
            {
                case Step::Kind::headerLine:
                    if (! receiver.receiveHeaderLine (step.bytes.data(), step.bytes.size()))
                        return finish (TransportEnd::receiverStopped);
                    break;
                case Step::Kind::body:
                    if (! receiver.receiveBody (step.bytes.data(), step.bytes.size()))
                        return finish (TransportEnd::receiverStopped);
                    break;
                case Step::Kind::status: currentStatus = (int) step.number; break;
                case Step::Kind::announced: currentLength = step.number; break;
                case Step::Kind::end: return finish (step.end);
            }
        }

        return finish (TransportEnd::complete);
    }

    int status() const override { return currentStatus; }
    std::int64_t announcedLength() const override { return currentLength; }
    juce::String describeEnd() const override { return "scripted end " + juce::String ((int) ended); }

    // Script helpers: a reply's status line (and status) with its fields, then the empty line.
    void addReplyHeaders (int statusCode, const std::vector<std::string>& fields, std::int64_t announced = -1)
    {
        steps.push_back ({ Step::Kind::status, {}, statusCode });
        steps.push_back ({ Step::Kind::announced, {}, announced });
        steps.push_back ({ Step::Kind::headerLine, "HTTP/1.1 " + std::to_string (statusCode) + " X\r\n" });
        for (const auto& field : fields)
            steps.push_back ({ Step::Kind::headerLine, field + "\r\n" });
        steps.push_back ({ Step::Kind::headerLine, "\r\n" });
    }

    void addHeaderLine (std::string bytes) { steps.push_back ({ Step::Kind::headerLine, std::move (bytes) }); }
    void addBody (std::string bytes) { steps.push_back ({ Step::Kind::body, std::move (bytes) }); }
    void addEnd (TransportEnd end) { steps.push_back ({ Step::Kind::end, {}, 0, end }); }

private:
    TransportEnd finish (TransportEnd end)
    {
        ended = end;
        return end;
    }

    int currentStatus = 0;
    std::int64_t currentLength = -1;
    TransportEnd ended = TransportEnd::complete;
};

} // namespace Karvo::Pelorin::Tone3000
