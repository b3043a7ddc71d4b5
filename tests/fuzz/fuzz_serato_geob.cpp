// libFuzzer target: an ID3v2 tag with Serato's GEOB frames held in memory,
// and the two frame objects on their own.
#include "library/importers/ImportDetail.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    namespace detail = corandel::importer::detail;
    corandel::ImportTrack track;
    detail::readSeratoId3 (data, size, track);
    detail::readSeratoBeatGrid (data, size, track);
    detail::readSeratoMarkers2 (data, size, track);
    return 0;
}
