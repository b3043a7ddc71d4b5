/*
 * Checks that SettingsFile gets each change to disk by itself, in the very text JUCE's
 * PropertiesFile writes. The tests set values, wait through flush or the destructor, and then read
 * the file back, so they judge the disk and not the values in memory. The failure test also pumps
 * the message queue, because onFailure is reached through a posted message.
 */
#include "app/SettingsFile.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace corandel
{
namespace
{

struct SettingsFileTest : ::testing::Test
{
    // PropertiesFile relies on JUCE's timers and messages, so JUCE has to be up before a test
    // makes one and is torn down after the other members.
    juce::ScopedJuceInitialiser_GUI gui;
    juce::TemporaryFile folderName;
    juce::File folder = folderName.getFile();
    juce::File file = folder.getChildFile ("settings.xml");

    SettingsFileTest() { folder.createDirectory(); }
    ~SettingsFileTest() override { folder.deleteRecursively(); }

    static juce::PropertiesFile::Options options()
    {
        juce::PropertiesFile::Options o;
        o.storageFormat = juce::PropertiesFile::storeAsXML;
        // The delay of JUCE's own timed save. It is long enough that a value found on disk right
        // after a flush did not come from that timer.
        o.millisecondsBeforeSaving = 3000;
        return o;
    }

    // Values that are hard on an XML writer: a line break, quotes, an ampersand, angle brackets
    // and letters outside ASCII.
    static void fill (juce::PropertySet& s)
    {
        s.setValue ("skin", "NOCHE");
        s.setValue ("decks", 4);
        s.setValue ("folders", "/music/a\n/music/\"b\" & <c>");
        // JUCE stores a value that parses as XML as a child element, not as an attribute, so this
        // one takes a different route out and back.
        s.setValue ("audio", "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"Default ALSA Output\"/>");
        s.setValue ("name", juce::String (juce::CharPointer_UTF8 ("Bj\xc3\xb6rk \xe2\x97\x8f")));
    }
};

TEST_F (SettingsFileTest, TheTextIsTheOneJuceWrites)
{
    const auto theirs = folder.getChildFile ("theirs.xml");
    {
        juce::PropertiesFile juceOwn (theirs, options());
        fill (juceOwn);
        ASSERT_TRUE (juceOwn.save());
    }
    {
        // No save or flush is called: leaving the scope has to write the file before it is
        // compared.
        SettingsFile ours (file, options());
        fill (ours);
    }
    EXPECT_EQ (file.loadFileAsString(), theirs.loadFileAsString());
}

TEST_F (SettingsFileTest, EveryChangeReachesTheDiskWithoutASaveAndTheNewestWins)
{
    SettingsFile settings (file, options());
    for (int i = 0; i < 50; ++i)
        settings.setValue ("tick", i);
    settings.setValue ("skin", "ALBA");
    settings.flush();
    EXPECT_FALSE (settings.needsToBeSaved()) << "nothing is left for JUCE's own save";
    // Fifty ticks and one skin make 51 changes. Writes may be merged into fewer, but there is
    // never more than one for each change.
    EXPECT_LE (settings.writes(), 51);

    juce::PropertiesFile reread (file, options());
    EXPECT_EQ (reread.getIntValue ("tick"), 49);
    EXPECT_EQ (reread.getValue ("skin"), "ALBA");
}

TEST_F (SettingsFileTest, QuittingWaitsForTheLastChange)
{
    {
        SettingsFile settings (file, options());
        fill (settings);
        settings.setValue ("skin", "LAST");
    }
    juce::PropertiesFile reread (file, options());
    EXPECT_EQ (reread.getValue ("skin"), "LAST");
    EXPECT_EQ (reread.getValue ("audio"), "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"Default ALSA Output\"/>");
}

TEST_F (SettingsFileTest, AFailedWriteIsToldAndTheNextChangeTriesAgain)
{
    SettingsFile settings (file, options());
    juce::StringArray told;
    settings.onFailure = [&] (const juce::String& text) { told.add (text); };

    // a folder where the file should be: nothing can replace it
    ASSERT_TRUE (file.createDirectory());
    settings.setValue ("skin", "ALBA");
    // flush has to return even though this write cannot succeed.
    settings.flush();
    // The failure is told through a message posted from the writer thread:
    // wait for it by time, a loaded machine may post it late.
    const auto end = juce::Time::getMillisecondCounter() + 10000;
    while (told.isEmpty() && juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    // One failed write is told once, not repeated.
    ASSERT_EQ (told.size(), 1);
    EXPECT_TRUE (told[0].startsWith ("could not save the settings")) << told[0];
    // The failed attempt must not have removed what stood in its place.
    EXPECT_TRUE (file.isDirectory());

    ASSERT_TRUE (file.deleteRecursively());
    settings.setValue ("decks", 2);
    settings.flush();
    juce::PropertiesFile reread (file, options());
    // The skin was set while writing failed and is not set again, yet it arrives with the decks: a
    // write carries the whole set, not just the latest key.
    EXPECT_EQ (reread.getValue ("skin"), "ALBA");
    EXPECT_EQ (reread.getIntValue ("decks"), 2);
}

} // namespace
} // namespace corandel
