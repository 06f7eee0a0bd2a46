#include "StandInServer.h"

#include "CurlTestAuthority.h"

#include "service/ServiceEndpoints.h"

#include <gtest/gtest.h>

namespace servicetest
{
namespace
{

bool run (const juce::StringArray& arguments)
{
    juce::ChildProcess child;

    if (! child.start (arguments, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return false;

    // Reading to the end of the output waits for the command to close it and keeps a full pipe
    // from blocking it, so the exit code comes last.
    child.readAllProcessOutput();
    return child.getExitCode() == 0;
}

bool makeCertificates (const juce::File& folder)
{
    const auto path = [&folder] (const char* name) { return folder.getChildFile (name).getFullPathName(); };
    folder.getChildFile ("server.ext").replaceWithText ("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");

    // Three steps, each using the files of the one before: a self-signed authority, a server key
    // with its signing request, and the server certificate signed by the authority. The first
    // failure stops the chain.
    return run ({ "openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                  "-keyout", path ("ca.key"), "-out", path ("ca.pem"), "-days", "2", "-subj", "/CN=Pelorin Test Authority",
                  "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign" })
        && run ({ "openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                  "-keyout", path ("server.key"), "-out", path ("server.csr"), "-subj", "/CN=127.0.0.1" })
        && run ({ "openssl", "x509", "-req", "-in", path ("server.csr"), "-CA", path ("ca.pem"), "-CAkey", path ("ca.key"),
                  "-CAcreateserial", "-out", path ("server.pem"), "-days", "2", "-extfile", path ("server.ext") });
}

} // namespace

StandInServer& StandInServer::get()
{
    static StandInServer server;
    // Checked on each call, not just the first, so every test that uses a server that failed to
    // start reports it.
    EXPECT_GT (server.port, 0) << "the stand-in server did not start";
    return server;
}

StandInServer::StandInServer()
{
    folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("stand-in", "");
    folder.createDirectory();

    if (! makeCertificates (folder))
        return;

    setCurlCertificateAuthority (folder.getChildFile ("ca.pem").getFullPathName().toStdString());

    if (! process.start (juce::StringArray { "python3", juce::String::fromUTF8 (PELORIN_STAND_IN_SERVER), folder.getChildFile ("server.pem").getFullPathName(),
                                             folder.getChildFile ("server.key").getFullPathName() },
                         juce::ChildProcess::wantStdOut))
        return;

    // The first line is "PORT <n> PLAIN <n> SILENT <n> OTHER <n>"; read it byte by byte so nothing
    // after it is waited for.
    juce::String line;
    char c = 0;

    // Also ends when the process closes its output early; the line is then incomplete and the
    // ports missing from it stay 0.
    while (process.readProcessOutput (&c, 1) == 1 && c != '\n')
        line += c;

    // getIntValue() stops at the first non-digit: from "PORT 4001 PLAIN 4002" the text after "PORT
    // " is "4001 PLAIN 4002", which gives 4001. A missing label gives an empty text and so 0.
    port = line.fromFirstOccurrenceOf ("PORT ", false, false).getIntValue();
    plainPort = line.fromFirstOccurrenceOf ("PLAIN ", false, false).getIntValue();
    silentPort = line.fromFirstOccurrenceOf ("SILENT ", false, false).getIntValue();
    otherPort = line.fromFirstOccurrenceOf ("OTHER ", false, false).getIntValue();
}

StandInServer::~StandInServer()
{
    // The server is stopped before the folder with its certificate and key goes.
    process.kill();
    folder.deleteRecursively();
}

juce::String StandInServer::origin() const { return "https://127.0.0.1:" + juce::String (port); }
juce::String StandInServer::plainOrigin() const { return "http://127.0.0.1:" + juce::String (plainPort); }
juce::String StandInServer::silentOrigin() const { return "https://127.0.0.1:" + juce::String (silentPort); }
juce::String StandInServer::otherPortOrigin() const { return "https://127.0.0.1:" + juce::String (otherPort); }
juce::String StandInServer::otherHostOrigin() const { return "https://localhost:" + juce::String (port); }
int StandInServer::otherPortNumber() const { return otherPort; }
juce::String StandInServer::apiBase() const { return origin() + "/api/v1"; }
juce::String StandInServer::brokerBase() const { return origin() + "/broker"; }
juce::String StandInServer::proxyBase() const { return origin() + "/proxy"; }

juce::var StandInServer::control (const juce::String& route, const juce::String& body)
{
    auto url = juce::URL (origin() + "/_control/" + route);
    auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress).withConnectionTimeoutMs (10000);

    // POST data turns the request into a POST, so a command without a body still sends an empty
    // object; only "log" goes out as a GET.
    if (body.isNotEmpty())
        url = url.withPOSTData (body);
    else if (route != "log")
        url = url.withPOSTData ("{}");

    auto stream = url.createInputStream (options);
    EXPECT_NE (stream, nullptr) << "stand-in control " << route;
    // A failed request gives a void var, which requests() turns into an empty list.
    return stream != nullptr ? juce::JSON::parse (stream->readEntireStreamAsString()) : juce::var();
}

void StandInServer::reset()
{
    Karvo::Pelorin::Tone3000::restoreBuiltInServiceSettingsForTesting();
    Karvo::Pelorin::Tone3000::setServiceAddressesForTesting (apiBase(), brokerBase(), proxyBase());
    control ("reset", {});
}

void StandInServer::script (const juce::String& path, const juce::String& responsesJson)
{
    // The path is quoted and escaped here, but the responses go in as they are, so they must
    // already be a valid JSON array.
    control ("script", "{\"path\": " + juce::JSON::toString (path) + ", \"responses\": " + responsesJson + "}");
}

void StandInServer::acceptTokens (const juce::StringArray& access, const juce::StringArray& refresh)
{
    // Going through var gets each token quoted and escaped: the tokens a and b become ["a", "b"],
    // and an empty list becomes [].
    auto toJson = [] (const juce::StringArray& list)
    {
        juce::Array<juce::var> values;
        for (const auto& s : list)
            values.add (s);
        return juce::JSON::toString (juce::var (values), true);
    };

    control ("tokens", "{\"access\": " + toJson (access) + ", \"refresh\": " + toJson (refresh) + "}");
}

juce::Array<juce::var> StandInServer::requests (const juce::String& path)
{
    juce::Array<juce::var> matching;

    // The whole log is fetched anew on each call and filtered here, so the result is a snapshot
    // that later requests don't change.
    const auto log = control ("log", {});

    if (const auto* all = log.getArray())
        for (const auto& entry : *all)
            if (path.isEmpty() || entry["path"].toString() == path)
                matching.add (entry);

    return matching;
}

juce::StringArray StandInServer::plainHttpPaths()
{
    juce::StringArray paths;

    for (const auto& entry : requests())
        if (entry["scheme"].toString() == "http")
            paths.add (entry["path"].toString());

    return paths;
}

} // namespace servicetest
