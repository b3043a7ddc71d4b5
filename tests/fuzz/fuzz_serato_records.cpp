// libFuzzer target: a Serato "database V2" or crate file held in memory.
#include "library/importers/ImportDetail.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    namespace detail = corandel::importer::detail;
    const auto tracks = detail::readSeratoDatabase (data, size);
    const auto paths = detail::readSeratoCrate (data, size);
    for (const auto& track : tracks)
        detail::seratoPath (juce::File ("/Volumes/USB/_Serato_"), track.pfil, {});
    for (const auto& path : paths)
        detail::seratoPath (juce::File ("/Volumes/USB/_Serato_"), path, {});
    return 0;
}
