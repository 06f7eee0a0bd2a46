#include "library/slots/ModelDownloadRequest.h"

#include "loader/ImpulseResponseDecoder.h"
#include "loader/ModelTextBound.h"
#include "service/AssetKind.h"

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
    // Just what the file's loader accepts: anything longer would be refused once it is on disk.
    request.maxDownloadBytes = assetKindFromText (model.format) == AssetKind::ir
                                 ? ImpulseResponseDecoder::maxFileBytes
                                 : (std::int64_t) NeuralAmpLoader::maxModelTextBytes;
    return request;
}

} // namespace Karvo::Pelorin::Tone3000
