/*
 * Settles presence from the tone's flags and the models' download states first and looks at the
 * disk only when those do not decide it.
 */
#include "ui/browser/ModelFilePresence.h"

namespace Karvo::Pelorin::Tone3000
{

bool isModelPresent (const Model& model)
{
    if (model.downloadState == ModelDownloadState::downloaded || model.downloadState == ModelDownloadState::loading)
        return true;
    return model.localFilePath != juce::File() && model.localFilePath.exists() && ! model.localFilePath.isDirectory();
}

// With a count of 0 neither loop runs, so `models` may then be null and the tone's flags alone
// decide.
bool isModelFilePresent (const Tone& tone, const Model* models, int count)
{
    if (tone.hasSavedModels)
        return true;

    if (tone.favorited)
    {
        if (tone.hasDownloadedModels)
            return true;
        for (int i = 0; i < count; ++i)
            if (isModelPresent (models[i]))
                return true;
        return false;
    }

    for (int i = 0; i < count; ++i)
        if (models[i].collection == ModelCollection::favorites && isModelPresent (models[i]))
            return true;
    return false;
}

} // namespace Karvo::Pelorin::Tone3000
