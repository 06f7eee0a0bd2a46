#pragma once

// A client of its own against the stand-in server, and the few requests the client tests
// send through it.

#include "ReplyBox.h"
#include "ServiceTestBase.h"

#include "service/HttpClient.h"

namespace servicetest
{

class HttpClientFixture : public ServiceTestBase
{
protected:
    using HttpRequest = Karvo::Pelorin::Tone3000::HttpRequest;
    using HttpResponse = Karvo::Pelorin::Tone3000::HttpResponse;

    // [message thread] The request's one reply (an empty one, failing the test, when none came).
    HttpResponse fetch (HttpRequest request)
    {
        ReplyBox box;
        client.submit (std::move (request), box.completion());
        EXPECT_TRUE (box.waitFor (1));
        return box.size() > 0 ? box.at (0) : HttpResponse();
    }

    // A GET of `path` on the stand-in (or on `origin`, another of its origins).
    HttpRequest get (const juce::String& path, const juce::String& origin = {})
    {
        HttpRequest request;
        request.url = juce::URL ((origin.isNotEmpty() ? origin : server().origin()) + path);
        return request;
    }

    juce::File freshFile() const
    {
        return juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("download", ".nam");
    }

    Karvo::Pelorin::Tone3000::HttpClient client;
};

} // namespace servicetest
