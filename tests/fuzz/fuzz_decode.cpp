// libFuzzer target: decoding a whole file, tags included. The first byte
// picks the extension, so each registered reader meets the rest as its file.
#include "intake/Decode.h"

#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    static const char* const kExtensions[] = { ".wav", ".aiff", ".flac", ".ogg", ".mp3", ".m4a", ".aac", ".caf" };
    if (size < 1)
        return 0;

    static const auto folder = [] {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("corandel-fuzz-decode-" + juce::String (getpid()));
        f.createDirectory();
        return f;
    }();
    auto file = folder.getChildFile (juce::String ("input") + kExtensions[data[0] % std::size (kExtensions)]);
    file.replaceWithData (data + 1, size - 1);

    juce::String error;
    auto track = corandel::decode (file, corandel::threadFormats(), error);
    file.deleteFile();
    return 0;
}
