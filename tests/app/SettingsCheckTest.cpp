/*
 * Checks what setAsideDamagedSettings does with a settings file. A whole or absent one gives an
 * empty message, while damaged content or a pipe gives a message and is moved to a name that
 * begins with settings.xml.damaged-. Each fixture test works in a temporary folder of its own,
 * where setAside lists what was moved. The last test feeds strings straight to parseSettingsXml.
 */
#include "app/SettingsCheck.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace corandel
{
namespace
{

struct SettingsCheckTest : ::testing::Test
{
    // TemporaryFile only picks an unused name; the constructor makes a folder of it. Each path is
    // built from the member above, so the order of these three must stay.
    juce::TemporaryFile folderName;
    juce::File folder = folderName.getFile();
    juce::File settings = folder.getChildFile ("settings.xml");

    SettingsCheckTest() { folder.createDirectory(); }
    ~SettingsCheckTest() override { folder.deleteRecursively(); }

    juce::Array<juce::File> setAside() const
    {
        return folder.findChildFiles (juce::File::findFilesAndDirectories, false, "settings.xml.damaged-*");
    }

    // ASSERT_TRUE returns from the function it stands in, so a failure here ends write but not the
    // test that called it.
    void write (const void* data, size_t size) const { ASSERT_TRUE (settings.replaceWithData (data, size)); }
};

TEST_F (SettingsCheckTest, AWholeFileIsLeftAlone)
{
    const juce::String good ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                             "  <VALUE name=\"folders\" val=\"/music\"/>\n</PROPERTIES>\n");
    write (good.toRawUTF8(), good.getNumBytesAsUTF8());
    // The call gets a copy, so comparing it with settings afterwards shows that the path was left
    // as it was.
    auto file = settings;
    EXPECT_EQ (setAsideDamagedSettings (file), "");
    EXPECT_EQ (file, settings);
    EXPECT_EQ (settings.loadFileAsString(), good);
    EXPECT_TRUE (setAside().isEmpty());

    settings.deleteFile();
    EXPECT_EQ (setAsideDamagedSettings (file), "");   // no file: the defaults, nothing to say
}

TEST_F (SettingsCheckTest, ADamagedFileIsMovedAsideWhole)
{
    // The first one made JUCE's parser loop for ever at start-up.
    const std::string cases[] = { "<D><?" "?>-</>", "<D><E\"><?" "?>-\"/></D>", "<PROPERTIES><VALUE name=\"a\" val=\"\xc3\"/></PROPERTIES>",
                                  "<PROPERTIES><VALUE name=\"a\"", "<!DOCTYPE x [<!ENTITY a \"&a;\">]><PROPERTIES/>" };
    // After the two malformed "<?" cases come a lone UTF-8 lead byte, a file cut off inside a tag
    // and an entity that refers to itself.
    for (const auto& bytes : cases)
    {
        write (bytes.data(), bytes.size());
        auto file = settings;
        EXPECT_TRUE (setAsideDamagedSettings (file).startsWith ("THE SETTINGS FILE WAS DAMAGED")) << bytes;
        EXPECT_EQ (file, settings);
        EXPECT_FALSE (settings.exists()) << bytes;
        const auto kept = setAside();
        ASSERT_EQ (kept.size(), 1) << bytes;
        juce::MemoryBlock keptBytes;
        ASSERT_TRUE (kept[0].loadFileAsData (keptBytes));
        EXPECT_EQ (keptBytes, juce::MemoryBlock (bytes.data(), bytes.size())) << bytes;
        // The cases share one folder: a file left here would make the next count 2.
        kept[0].deleteFile();

        // JUCE's reader then starts from the defaults.
        juce::PropertiesFile::Options options;
        juce::PropertiesFile properties (file, options);
        EXPECT_TRUE (properties.getAllProperties().getAllKeys().isEmpty());
    }
}

TEST_F (SettingsCheckTest, APipeIsNeverOpened)
{
    // Opening a pipe to read blocks until a writer appears, and none does here, so a check that
    // opened it would hang.
    ASSERT_EQ (::mkfifo (settings.getFullPathName().toRawUTF8(), 0600), 0);
    auto file = settings;
    EXPECT_TRUE (setAsideDamagedSettings (file).isNotEmpty());
    EXPECT_EQ (setAside().size(), 1);
}

TEST_F (SettingsCheckTest, SavedXmlValuesPassTheSameCheck)
{
    EXPECT_EQ (parseSettingsXml ("<D><?" "?>-</>"), nullptr);
    auto setup = parseSettingsXml ("<DEVICESETUP deviceType=\"ALSA\"/>");
    ASSERT_NE (setup, nullptr);
    EXPECT_EQ (setup->getStringAttribute ("deviceType"), "ALSA");
}

} // namespace
} // namespace corandel
