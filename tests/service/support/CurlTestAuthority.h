#pragma once

#include <string>

namespace servicetest
{

// [any thread] The PEM file that libcurl trusts from now on in this test process.
void setCurlCertificateAuthority (const std::string& pemFile);

} // namespace servicetest
