// A reply of the TONE3000 service or the sign-in broker, as the HTTP client hands it on
// (its body the bytes read as text, as the client reads them): every reader of a reply's
// body and headers takes the same bytes. The list pages go through the controller's reply
// handler (signed out, so nothing further is requested, with a saved source shown, which
// keeps the pages), the models, tone metadata, token,
// user and poll replies through their readers, and the bytes as a "Retry-After" and
// "X-Pelorin-Error" value through the rate-limit window and the HTTP-date forms.

#include "FuzzEnvironment.h"
#include "FuzzTarget.h"

#include "service/BoundedJson.h"
#include "service/Controller.h"
#include "service/JsonValues.h"
#include "service/OAuthLoginAttempt.h"
#include "service/ResponseMessages.h"
#include "service/ServiceEndpoints.h"
#include "service/TokenRequests.h"

#include <limits>

namespace
{
namespace tone3000 = Karvo::Pelorin::Tone3000;

constexpr std::int64_t now = 1700000000000; // a fixed wall clock keeps runs repeatable

tone3000::HttpResponse replyOf (const juce::String& text, int status, tone3000::HttpStatusClass statusClass)
{
    tone3000::HttpResponse reply;
    reply.statusCode = status;
    reply.statusClass = statusClass;
    reply.body = text;
    reply.headers.set ("Retry-After", text.trim());
    reply.headers.set (tone3000::brokerErrorHeaderName(), text);
    return reply;
}

// The three fields the user reply signs the user in with.
void readUserReply (const juce::String& body)
{
    const auto json = tone3000::parseJsonWithNestingLimit (body);
    tone3000::jsonInt64 (tone3000::jsonMember (json, "id"));
    tone3000::jsonMember (json, "username").toString();
    tone3000::jsonMember (json, "avatar_url").toString();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    fuzzenv::initialise();
    static tone3000::Controller controller ({}, nullptr);
    // A saved source: signed out, the browse source would drop every page it is given.
    static const bool selected = [] {
        controller.setBrowserSelectionForTesting (tone3000::BrowserSource::favorites, tone3000::BrowserCategory::all, {});
        return true;
    }();
    (void) selected;

    if (size > static_cast<std::size_t> (std::numeric_limits<int>::max()))
        return 0;

    // As juce::InputStream::readEntireStreamAsString reads a reply body.
    const auto text = juce::String::createStringFromData (data, static_cast<int> (size));
    const auto reply = replyOf (text, 200, tone3000::HttpStatusClass::success);

    // A first page of the search, then a next page of one category.
    controller.handleSearchResponse (0, tone3000::BrowserCategory::all, false, reply);
    controller.handleSearchResponse (0, tone3000::BrowserCategory::amp, true, reply);

    tone3000::Controller::modelsOfReply (text, tone3000::AssetCategory::pedal, 7, "nam");
    tone3000::Controller::toneOfReply (text, tone3000::AssetCategory::amp);
    tone3000::parseTokenResponse (text, now);
    readUserReply (text);
    tone3000::OAuthCallbackResult::fromPollReply (reply, "state");

    const auto limited = replyOf (text, 429, tone3000::HttpStatusClass::rateLimited);
    tone3000::retryAfterTime (text.trim(), now);
    controller.noteRateLimited (limited);
    const auto utf8 = text.toStdString();
    for (const auto* format : { "%a, %d %b %Y %H:%M:%S GMT", "%A, %d-%b-%y %H:%M:%S GMT", "%a %b %d %H:%M:%S %Y" })
        tone3000::parseHttpDate (utf8.c_str(), format);

    tone3000::errorCodeOfResponse (limited);
    tone3000::userMessageForResponse (limited);
    tone3000::describeResponseForLog (limited, true);
    fuzzenv::dispatchPendingMessages();
    return 0;
}
