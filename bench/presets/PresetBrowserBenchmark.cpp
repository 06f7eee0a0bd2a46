// The preset browser over a folder of N presets named as people name them ("Crunch 12",
// "lead 7b", ...), all at the top (banks 0) or half of them spread over 20 sub-folders:
//
//   BM_OpenBrowser/N/banks         a click on the preset field: the folder listed and
//                                  sorted, and every row built (its icons among it) and ordered
//   BM_SaveWithBrowserOpen/N/banks the rescan after a save while the browser is open
//   BM_RowOrder_Exchange/N         one folder's N rows ordered the former way: a stable
//                                  exchange sort reading both names at every comparison
//   BM_RowOrder_Stable/N           the same rows ordered now (PresetRowOrder): a stable
//                                  merge sort, each name read once; the same order
//
// 10 000 presets should open within a second.

#include "hosting/ParameterHost.h"
#include "presets/PresetBrowser.h"
#include "presets/PresetFileFormat.h"
#include "presets/PresetFolderScan.h"
#include "presets/PresetRowOrder.h"
#include "presets/Presets.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

namespace
{

const juce::String extension (".pelorinpreset");
const char* const words[] = { "Crunch", "lead", "Clean", "Plexi", "twin", "Rhythm", "Fuzz", "Bass", "Ambient", "Edge" };

// A folder of N small presets, made once per layout and kept for every run.
struct PresetFolder
{
    PresetFolder (int count, int banks)
    {
        root.createDirectory();
        const auto bytes = BrixPresetMenu::PresetFileFormat::streamDataOf (juce::ValueTree ("PluginState"));
        juce::Random random (count);

        for (int i = 0; i < count; ++i)
        {
            const juce::String name = juce::String (words[random.nextInt (10)]) + " " + juce::String (random.nextInt (1000))
                                      + (random.nextBool() ? "b" : "") + " " + juce::String (i);
            const auto folder = banks == 0 || i % 2 == 0 ? root : root.getChildFile ("Bank " + juce::String (i / 2 % banks));
            folder.createDirectory();
            folder.getChildFile (name + extension).replaceWithData (bytes.getData(), bytes.getSize());
        }
    }

    ~PresetFolder() { root.deleteRecursively(); }

    juce::File root { juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("preset-bench", {}) };
};

PresetFolder& folderOf (int count, int banks)
{
    static std::map<std::pair<int, int>, std::unique_ptr<PresetFolder>> folders;
    auto& folder = folders[{ count, banks }];

    if (folder == nullptr)
        folder = std::make_unique<PresetFolder> (count, banks);

    return *folder;
}

// The preset bar in a host component, as the rig editor holds it.
struct Bar
{
    explicit Bar (const juce::File& folder)
    {
        BrixPresetMenu::Config config;
        config.presetFolder = folder.getFullPathName();
        bar = std::make_unique<BrixPresetMenu::Presets> (processor, "Korvel", "Pelorin", config);
        host.setBounds (0, 0, 500, 400);
        host.addAndMakeVisible (*bar);
        bar->setBounds (70, 5, 360, 30);
    }

    hosting::ParameterHost processor;
    juce::Component host;
    std::unique_ptr<BrixPresetMenu::Presets> bar;
};

void BM_OpenBrowser (benchmark::State& state)
{
    Bar bar (folderOf ((int) state.range (0), (int) state.range (1)).root);

    for (auto _ : state)
    {
        bar.bar->showPresetBrowser (true);
        state.PauseTiming();
        benchmark::DoNotOptimize (bar.bar->getBrowser());
        bar.bar->showPresetBrowser (false);
        state.ResumeTiming();
    }

    state.counters["presets"] = bar.bar->getNumPresets();
}

void BM_SaveWithBrowserOpen (benchmark::State& state)
{
    Bar bar (folderOf ((int) state.range (0), (int) state.range (1)).root);
    bar.bar->showPresetBrowser (true);

    for (auto _ : state)
        bar.bar->scanPresetFolder();

    state.counters["presets"] = bar.bar->getNumPresets();
}

// The files of one flat folder of N presets, in the order the walk lists them.
juce::Array<juce::File> rowFiles (int count)
{
    return BrixPresetMenu::PresetFolderScan::listPresetFiles (folderOf (count, 0).root, extension);
}

void BM_RowOrder_Exchange (benchmark::State& state)
{
    const auto files = rowFiles ((int) state.range (0));

    for (auto _ : state)
    {
        auto rows = files;

        for (int pass = 0; pass < rows.size(); ++pass)
            for (int i = rows.size() - 1; i > pass; --i)
                if (rows.getReference (i).getFileNameWithoutExtension().compareNatural (rows.getReference (i - 1).getFileNameWithoutExtension(), false) < 0)
                    rows.swap (i, i - 1);

        benchmark::DoNotOptimize (rows);
    }
}

void BM_RowOrder_Stable (benchmark::State& state)
{
    const auto files = rowFiles ((int) state.range (0));

    for (auto _ : state)
    {
        std::vector<BrixPresetMenu::PresetRowOrder::Row> rows;
        rows.reserve ((size_t) files.size());

        for (const auto& file : files)
            rows.push_back ({ file.getFileNameWithoutExtension(), false });

        benchmark::DoNotOptimize (BrixPresetMenu::PresetRowOrder::displayOrder (rows));
    }
}

} // namespace

BENCHMARK (BM_OpenBrowser)->Args ({ 1000, 0 })->Args ({ 10000, 0 })->Args ({ 10000, 20 })->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_SaveWithBrowserOpen)->Args ({ 1000, 0 })->Args ({ 10000, 0 })->Args ({ 10000, 20 })->Unit (benchmark::kMillisecond)->Iterations (3);
BENCHMARK (BM_RowOrder_Exchange)->Arg (1000)->Arg (4000)->Unit (benchmark::kMillisecond)->Iterations (1);
BENCHMARK (BM_RowOrder_Stable)->Arg (1000)->Arg (4000)->Arg (10000)->Unit (benchmark::kMillisecond)->Iterations (3);
