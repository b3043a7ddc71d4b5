// libFuzzer target: a track's analysis cache, its JSON and its wave file
// (the input's first part is the JSON, the rest the wave).
#include "FuzzSupport.h"
#include "library/Library.h"
#include "library/LibraryFiles.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    static const juce::File audio = corandel::fuzz::home().getChildFile ("cache/a.mp3");
    corandel::fuzz::Parts parts { data, size };
    const auto json = parts.next();
    const auto wave = parts.next (true);
    const auto jsonFile = corandel::libfiles::cacheJson (audio);
    jsonFile.getParentDirectory().createDirectory();
    jsonFile.replaceWithData (json.getData(), json.getSize());
    corandel::libfiles::cacheWave (audio).replaceWithData (wave.getData(), wave.getSize());

    corandel::Analysis analysis;
    corandel::TrackMemory memory;
    double seconds = 0;
    juce::String title, artist;
    corandel::Library::readCache (audio, analysis, memory, seconds, title, artist, true);
    return 0;
}
