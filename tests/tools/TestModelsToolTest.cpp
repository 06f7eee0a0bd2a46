// pelorin_make_test_models: every model of the test catalogue as OUTDIR/<name>.nam, each
// the catalogue's model exactly, and each one the engine loads.

#include "ToolRun.h"

#include "engine/ModelFactory.h"
#include "models/Catalogue.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace
{

using toolstest::runTool;

TEST (TestModelsTool, WritesEveryCatalogueModelAsAFileTheEngineLoads)
{
    const auto folder = toolstest::freshFolder() / "models"; // made by the tool
    const auto result = runTool (PELORIN_TEST_MODELS_TOOL, { folder.string() });
    ASSERT_EQ (result.exitCode, 0) << result.errors;

    const auto catalogue = testmodels::catalogue();
    ASSERT_FALSE (catalogue.empty());
    // A default-constructed iterator marks the end of the folder. Given distinct names, an equal
    // count together with opening each named file below rules out extra files.
    EXPECT_EQ ((size_t) std::distance (std::filesystem::directory_iterator (folder), std::filesystem::directory_iterator()),
               catalogue.size());

    for (const auto& entry : catalogue)
    {
        SCOPED_TRACE (entry.name);
        std::ifstream file (folder / (entry.name + ".nam"));
        ASSERT_TRUE (file.is_open());
        // With exceptions turned off, broken JSON comes back as a discarded value, which the next
        // check reports under the model's name.
        const auto written = nlohmann::json::parse (file, nullptr, false);
        ASSERT_FALSE (written.is_discarded());
        EXPECT_EQ (written, entry.model);
        // Loads what was read back from disk, not the catalogue entry, so the written file itself
        // is put to the test.
        EXPECT_NE (nam::create_dsp_from_json (written), nullptr);
    }
}

TEST (TestModelsTool, RefusesAMissingOrUnwritableFolder)
{
    // A call without arguments exits with 2, while a folder that cannot be made exits with 1.
    EXPECT_EQ (runTool (PELORIN_TEST_MODELS_TOOL, {}).exitCode, 2);

    // A file where the folder should be.
    const auto blocker = toolstest::freshFolder() / "not-a-folder";
    ASSERT_TRUE (toolstest::writeText (blocker, "x"));
    const auto result = runTool (PELORIN_TEST_MODELS_TOOL, { blocker.string() });
    EXPECT_EQ (result.exitCode, 1);
    EXPECT_NE (result.errors.find ("cannot create directory"), std::string::npos) << result.errors;
}

} // namespace
