// libFuzzer target: a Serato "database V2" or crate file held in memory.
// The importer's sources are compiled in here so that the fuzz build needs
// no objects beyond JUCE's.
#include "library/Folders.cpp"
#include "library/importers/ImportCommon.cpp"
#include "library/importers/Serato.cpp"
#include "library/importers/SeratoTags.cpp"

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
