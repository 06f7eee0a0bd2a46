#include "service/RedirectOrigin.h"

#include <curl/curl.h>

#include <algorithm>
#include <optional>

namespace Karvo::Pelorin::Tone3000
{
namespace
{

struct UrlHandle
{
    CURLU* handle = curl_url();
    ~UrlHandle() { curl_url_cleanup (handle); }
};

// The part's bytes, ASCII letters in lower case (they are compared as bytes: a host may
// hold bytes that are no text).
std::optional<std::string> partOf (CURLU* url, CURLUPart part, unsigned int flags)
{
    char* text = nullptr;
    if (curl_url_get (url, part, &text, flags) != CURLUE_OK || text == nullptr)
        return std::nullopt;
    std::string copy (text);
    curl_free (text);
    std::transform (copy.begin(), copy.end(), copy.begin(), [] (char c) { return c >= 'A' && c <= 'Z' ? static_cast<char> (c - 'A' + 'a') : c; });
    return copy;
}

// Scheme, host and port (the scheme's own when none is written).
std::optional<std::string> originOf (CURLU* url)
{
    const auto scheme = partOf (url, CURLUPART_SCHEME, 0);
    const auto host = partOf (url, CURLUPART_HOST, 0);
    const auto port = partOf (url, CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (! scheme || ! host || ! port)
        return std::nullopt;
    return *scheme + "://" + *host + ":" + *port;
}

} // namespace

bool locationLeavesOrigin (const std::string& address, const std::string& location)
{
    UrlHandle from, to;
    if (from.handle == nullptr || to.handle == nullptr || curl_url_set (from.handle, CURLUPART_URL, address.c_str(), 0) != CURLUE_OK
        || curl_url_set (to.handle, CURLUPART_URL, address.c_str(), 0) != CURLUE_OK)
        return true;

    // The flags libcurl follows a Location with; a relative one resolves against the address.
    if (location.find ('\0') != std::string::npos
        || curl_url_set (to.handle, CURLUPART_URL, location.c_str(), CURLU_URLENCODE | CURLU_ALLOW_SPACE) != CURLUE_OK)
        return true;

    const auto origin = originOf (from.handle);
    const auto target = originOf (to.handle);
    return ! origin || ! target || *origin != *target;
}

} // namespace Karvo::Pelorin::Tone3000
