/*
 * Sets up a library for browser tests by writing entries straight into it instead of scanning
 * folders. Test classes derive from the fixture, call fill() with rows such as standardRows(), and
 * then filter them or build a view on them. Filter results are indexes into library.entries, which
 * titles() turns into text a test can compare. fill() replaces the entries and counts
 * library.changes up, so an index built for the former list is rebuilt.
 */
#pragma once

#include "browser/LibraryView.h"
#include "library/LibraryTestSupport.h"
#include "look/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace corandel::test
{

// One row of a fixture library.
struct Row
{
    // Also the file name, so two rows with the same title and folder share one file.
    const char* title;
    const char* artist;
    const char* genre;
    double bpm;
    const char* camelot;
    juce::StringArray moods {};
    int colour = 0;
    const char* folder = "a";
    const char* userGenre = "";
    const char* note = "";
};

// A library whose entries are set by the test (no scan), in a scratch
// application-support folder, with real (empty) files behind the rows.
class LibraryFixture : public ::testing::Test
{
protected:
    // The skin index lives outside the fixture, so a skin set in one test would carry over to the
    // next.
    void TearDown() override { look::skinIndex() = 0; }

    void fill (const std::vector<Row>& list)
    {
        library.entries.clear();
        for (auto& r : list)
        {
            Entry e;
            e.file = support.music.getChildFile (r.folder).getChildFile (juce::String (r.title) + ".wav");
            // Creates the folder "a" or "b" too when it is not there yet.
            e.file.create();
            e.title = r.title;
            e.artist = r.artist;
            e.genre = r.genre;
            e.userGenre = r.userGenre;
            e.bpm = r.bpm;
            e.camelot = r.camelot;
            e.moods = r.moods;
            e.colour = r.colour;
            e.note = r.note;
            e.analysed = true;
            e.seconds = 200;
            library.entries.push_back (e);
        }
        library.folders = { support.music.getChildFile ("a").getFullPathName(),
                            support.music.getChildFile ("b").getFullPathName() };
        ++library.changes;
    }

    juce::StringArray titles (const std::vector<int>& rows) const
    {
        juce::StringArray out;
        for (int r : rows)
            out.add (library.entries[(size_t) r].title);
        return out;
    }

    // Members are built in this order and destroyed in reverse: JUCE is up before the library and
    // goes after it, and the scratch folder outlives the library.
    juce::ScopedJuceInitialiser_GUI gui;
    TempSupport support;
    Library library;
};

// The small library most browser tests use.
inline std::vector<Row> standardRows()
{
    // Tests use positions as well as titles (entries[3] is Half, entries[5] is Late), so append
    // rather than reorder. The tempos sit on the edges of the histogram: 59.9 is just below its
    // first bar and 185 just past its last.
    return {
        { "Deep Night", "Ana", "House", 126, "8A", { "DARK", "DEEP" } },
        { "Warm Up", "ana", "Techno", 128, "9A", { "WARM" }, 2 },
        { "Sun", "Bo", "House", 127.5, "3B", { "DARK", "WARM" }, 0, "b" },
        { "Half", "Cy", "", 63, "8A" },
        { "No Tempo", "Di", "Techno", 0, "8A" },
        { "Late", "Ed", "Disco", 126.5, "10A", {}, 0, "b", "", "peak time" },
        { "Early", "Fa", "Disco", 59.9, "2A" },
        { "Fast", "Ga", "", 185, "" },
        { "Rel", "Ha", "House", 126, "8B", {}, 0, "a", "Dub" },
        { "Minus", "Ana", "", 124, "7A" },
    };
}

} // namespace corandel::test
