// Makes libcurl trust the stand-in server's test authority, in test executables only.
//
// Neither the client nor JUCE sets a CA option, and Debian's libcurl ignores
// SSL_CERT_FILE, so the executables that talk to the stand-in link with
// -Wl,--wrap=curl_easy_setopt: every option passes through here, and setting a request's
// URL also sets CURLOPT_CAINFO to the authority made for this test run. The program
// itself keeps the system's trust store.

#define CURL_DISABLE_TYPECHECK 1
#include <curl/curl.h>

#include "CurlTestAuthority.h"

#include <cstdarg>
#include <mutex>
#include <string>

extern "C" CURLcode __real_curl_easy_setopt (CURL* handle, CURLoption option, ...);

namespace
{

std::mutex authorityLock;
std::string authorityFile;

std::string currentAuthority()
{
    const std::scoped_lock guard (authorityLock);
    return authorityFile;
}

} // namespace

namespace servicetest
{

void setCurlCertificateAuthority (const std::string& pemFile)
{
    const std::scoped_lock guard (authorityLock);
    authorityFile = pemFile;
}

} // namespace servicetest

extern "C" CURLcode __wrap_curl_easy_setopt (CURL* handle, CURLoption option, ...)
{
    va_list arguments;
    // curl's own type for the option, as its callers pass it; clang warns on any enumeration
    // before the variable arguments, and this one is as wide as the int it promotes to.
#if defined(__clang__)
    #pragma clang diagnostic push
    #pragma clang diagnostic ignored "-Wvarargs"
#endif
    va_start (arguments, option);
#if defined(__clang__)
    #pragma clang diagnostic pop
#endif
    CURLcode result;

    // The option's number range says which type its argument has.
    if (option < CURLOPTTYPE_OBJECTPOINT)
        result = __real_curl_easy_setopt (handle, option, va_arg (arguments, long));
    else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB)
        result = __real_curl_easy_setopt (handle, option, va_arg (arguments, curl_off_t));
    else
        result = __real_curl_easy_setopt (handle, option, va_arg (arguments, void*));

    va_end (arguments);

    if (option == CURLOPT_URL && result == CURLE_OK)
        if (const auto authority = currentAuthority(); ! authority.empty())
            __real_curl_easy_setopt (handle, CURLOPT_CAINFO, authority.c_str());

    return result;
}
