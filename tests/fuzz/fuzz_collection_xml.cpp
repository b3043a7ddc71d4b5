// libFuzzer target: a rekordbox collection XML held in memory (the Traktor
// reader shares its XML checks).
#include "library/importers/ImportCommon.cpp"
#include "library/importers/Rekordbox.cpp"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    const auto text = juce::String::createStringFromData (data, (int) size);
    corandel::importer::rekordboxXmlText (text);
    return 0;
}
