#include "library/slots/ModelDownloadRequest.h"

namespace Karvo::Pelorin::Tone3000
{

HttpRequest makeModelDownloadRequest (const Model& model, const juce::File& file)
{
    HttpRequest request;
    request.method = HttpMethod::GET;
    // Moved in from a temporary: copying a URL copies its empty post data through a null pointer.
    request.url = model.modelUrl.startsWith ("https://") ? juce::URL (model.modelUrl) : juce::URL();
    request.downloadFile = file;
    request.timeoutMs = modelDownloadTimeoutMilliseconds;
    request.maxRedirects = 3;
    return request;
}

} // namespace Karvo::Pelorin::Tone3000
