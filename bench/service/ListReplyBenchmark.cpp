// What a tone list reply costs the message thread, at the size the in-memory bound lets
// through (8 MiB), against reading the same body whole there.
//
//   BM_SearchReplyOnMessageThread/shape  the controller's handling of a search reply, after
//                                        the pool thread's cut (not timed)
//   BM_WholeBodyOnMessageThread/shape    reading the body whole there: its parse (of a
//                                        reply the cut could not follow, or of an error
//                                        reply for its broker code) and, for the error
//                                        reply, its trace line with the escaped body
//
// Shapes: 0 a page of 130 000 tones (7.8 MB), 1 the same followed by a stray "]" (the
// cut refuses it), 2 one tone with 4.1 million numbers (8.2 MB), 3 one tone with numbers
// up to the cut's bound (2 MiB, the most a page may keep), 4 one tone with empty objects
// up to that bound, 5 a server error whose body is the page of shape 0. Counters: kept =
// tones shown; peak_MB = the most memory held above the start during one run. Compare the
// two benchmarks of a shape within one run: the first should stay far below 200 ms.

#include "bench/support/PeakMemory.h"
#include "service/BoundedJson.h"
#include "service/Controller.h"
#include "service/ListPageSizes.h"
#include "service/ListReplyTrim.h"
#include "service/ResponseMessages.h"

#include <juce_events/juce_events.h>

#include <benchmark/benchmark.h>

#include <string>

namespace
{

using namespace Karvo::Pelorin::Tone3000;

std::string tones (int count, const std::string& extra = {})
{
    std::string page = "{\"page\":1,\"total_pages\":1,\"data\":[";
    for (int i = 1; i <= count; ++i)
    {
        page.append (i > 1 ? ",{\"id\":" : "{\"id\":").append (std::to_string (i)).append (",\"gear\":\"amp\",\"format\":\"nam\"");
        page.append (extra).append ("}");
    }
    return page.append ("]}");
}

// A member "values" of `items` repeated until the member is about `bytes` long.
std::string valuesOf (const std::string& item, std::size_t bytes)
{
    std::string values = ",\"values\":[";
    values.append (item);
    while (values.size() + item.size() + 2 < bytes)
        values.append (",").append (item);
    return values.append ("]");
}

const HttpResponse& replyOf (int shape)
{
    static const auto replies = []
    {
        std::vector<HttpResponse> made;
        const auto add = [&made] (const std::string& body, HttpStatusClass statusClass)
        {
            HttpResponse reply;
            reply.statusCode = statusClass == HttpStatusClass::success ? 200 : 500;
            reply.statusClass = statusClass;
            reply.body = juce::String::fromUTF8 (body.data(), (int) body.size());
            made.push_back (reply);
        };
        const auto page = tones (130000);
        const auto bound = (std::size_t) maxKeptListReplyBytes - 100;
        add (page, HttpStatusClass::success);
        add (page + "]", HttpStatusClass::success);
        add (tones (1, valuesOf ("0", 8200000)), HttpStatusClass::success);
        add (tones (1, valuesOf ("0", bound)), HttpStatusClass::success);
        add (tones (1, valuesOf ("{}", bound)), HttpStatusClass::success);
        add (page, HttpStatusClass::serverError);
        return made;
    }();
    return replies.at ((size_t) shape);
}

void BM_SearchReplyOnMessageThread (benchmark::State& state)
{
    Controller controller;
    // Signed out, the browse source would drop every page: a saved source keeps them.
    controller.setBrowserSelectionForTesting (BrowserSource::favorites, BrowserCategory::all, {});
    double peak = 0.0;
    int kept = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        auto reply = replyOf ((int) state.range (0));
        keepLeadingListRecords (reply, ListPageSizes::search);
        const auto baseline = benchassets::resetPeak();
        state.ResumeTiming();

        controller.handleSearchResponse (0, BrowserCategory::all, false, reply);

        state.PauseTiming();
        peak = std::max (peak, benchassets::peakAbove (baseline));
        kept = controller.getViewState().tones.size();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        state.ResumeTiming();
    }

    state.counters["kept"] = kept;
    state.counters["peak_MB"] = peak / (1024.0 * 1024.0);
}

void BM_WholeBodyOnMessageThread (benchmark::State& state)
{
    const auto& reply = replyOf ((int) state.range (0));
    double peak = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        const auto baseline = benchassets::resetPeak();
        state.ResumeTiming();

        // An error reply was read twice: for its broker code, and escaped into its line.
        benchmark::DoNotOptimize (parseJsonWithNestingLimit (reply.body));
        if (reply.statusClass != HttpStatusClass::success)
            benchmark::DoNotOptimize (describeResponseForLog (reply, true));

        state.PauseTiming();
        peak = std::max (peak, benchassets::peakAbove (baseline));
        state.ResumeTiming();
    }

    state.counters["peak_MB"] = peak / (1024.0 * 1024.0);
}

} // namespace

BENCHMARK (BM_SearchReplyOnMessageThread)->DenseRange (0, 5)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (BM_WholeBodyOnMessageThread)->DenseRange (0, 5)->Unit (benchmark::kMillisecond)->Iterations (5);
