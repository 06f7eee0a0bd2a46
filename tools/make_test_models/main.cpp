// Writes every model of the test catalogue as OUTDIR/<name>.nam (compact JSON),
// so the generated models can be loaded by hand or by other tools.

#include "models/Catalogue.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>

// Builds the whole catalogue in memory first, then writes its entries one after another and stops
// at the first failure, so files written before it stay on disk. Exit code 2 means wrong usage, 1
// a failed run and 0 that every model was written.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: pelorin_make_test_models OUTDIR\n";
        return 2;
    }
    try
    {
        const std::filesystem::path directory(argv[1]);
        std::error_code error;
        std::filesystem::create_directories(directory, error);
        // A directory that already exists is no error, so the tool can be run again over its own
        // output.
        if (error || !std::filesystem::is_directory(directory))
        {
            std::cerr << "pelorin_make_test_models: cannot create directory " << directory.string() << "\n";
            return 1;
        }
        const auto models = testmodels::catalogue();
        for (const testmodels::NamedModel& entry : models)
        {
            const std::filesystem::path path = directory / (entry.name + ".nam");
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            file << entry.model.dump();
            // Closed before the test because buffered bytes may reach the disk only now, and a
            // full disk would otherwise go unnoticed.
            file.close();
            if (!file)
            {
                std::cerr << "pelorin_make_test_models: cannot write " << path.string() << "\n";
                return 1;
            }
        }
        std::cout << "wrote " << models.size() << " models to " << directory.string() << "\n";
        return 0;
    }
    catch (const std::exception& e)
    {
        std::cerr << "pelorin_make_test_models: " << e.what() << "\n";
        return 1;
    }
}
