// libFuzzer target: the settings file at start-up: the check that keeps a
// damaged one aside, then JUCE's reader on what is left, and the saved audio
// set-up read back from it.
#include "FuzzSupport.h"
#include "app/CorandelApplication.h"
#include "app/SettingsCheck.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    static const auto folder = corandel::fuzz::freshFolder ("settings");
    for (const auto& aside : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        aside.deleteRecursively();
    auto file = folder.getChildFile ("settings.xml");
    file.replaceWithData (data, size);

    corandel::setAsideDamagedSettings (file);
    juce::PropertiesFile settings (file, corandel::CorandelApplication::settingsOptions());
    corandel::parseSettingsXml (settings.getValue ("audio"));
    return 0;
}
