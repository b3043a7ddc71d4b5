// A DJ's whole session on the built program: a private PulseAudio null sink
// as a real-time sound card, the window driven through XTest at the places
// its own layout gives, then a second start that must find what was left.

#include "session/Digging.h"
#include "session/Dj.h"
#include "session/Moves.h"
#include "session/MusicFolder.h"
#include "session/PrivatePulse.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>
#include <iostream>
#include <sstream>

namespace corandel::session
{
namespace
{
// Generous: the sanitized build runs the same session many times slower.
constexpr double kPatience = 120.0;
constexpr double kScanPatience = 600.0;
constexpr double kRecordSeconds = 20.0;
// Four decks of music over a noise bed never rest on zero this long.
constexpr double kLongestDropout = 0.002;
// The longest tick gap the session lives with. A DJ notices 100 ms; on a quiet
// machine the longest here, a skin change's frame, is 65-85 ms. The bar stands
// a little above, so that a slower machine's software paint of that frame
// does not fail the session, while a write or a rescan on this thread would.
constexpr double kStallMs = 150.0;
#if defined(__SANITIZE_ADDRESS__)
// The sanitized program runs several times slower than the one a DJ plays:
// its stalls and underruns say nothing about the program, only its faults do.
constexpr bool kTimingChecked = false;
#else
constexpr bool kTimingChecked = true;
#endif

struct Folders
{
    juce::File root, home, music, pulse;
};

Folders makeFolders()
{
    // Beside the cached tracks, on their file system, so that they link.
    const auto runs = juce::File (CORANDEL_SESSION_RUNS);
    runs.createDirectory();
    std::string pattern = runs.getChildFile ("run-XXXXXX").getFullPathName().toStdString();
    const char* made = ::mkdtemp (pattern.data());
    Folders f;
    f.root = juce::File (made != nullptr ? juce::String (made) : runs.getChildFile ("run").getFullPathName());
    f.home = f.root.getChildFile ("home");
    f.music = f.home.getChildFile ("Music");
    f.pulse = f.root.getChildFile ("pulse");
    f.music.createDirectory();
    return f;
}

std::map<std::string, std::string> environmentFor (const Folders& f, const PrivatePulse& pulse)
{
    return { { "HOME", f.home.getFullPathName().toStdString() },
             { "XDG_CONFIG_HOME", f.home.getChildFile (".config").getFullPathName().toStdString() },
             { "XDG_MUSIC_DIR", f.music.getFullPathName().toStdString() },
             { "PULSE_SERVER", pulse.server() },
             { "CORANDEL_TIMING", "1" },
             { "CORANDEL_LAYOUT", "1" } };
}

std::unique_ptr<RunningProgram> start (const Folders& f, const PrivatePulse& pulse)
{
    return std::make_unique<RunningProgram> (CORANDEL_PROGRAM, std::vector<std::string> {}, environmentFor (f, pulse),
                                             f.root.getChildFile ("stderr.txt").getFullPathName().toStdString(),
                                             f.root.getChildFile ("stdout.txt").getFullPathName().toStdString());
}

// "timing state preview <listening 0/1> <place in the track, 0-1>"
bool previewing (const std::string& v)
{
    return v.rfind ("1 ", 0) == 0;
}

double previewAt (const std::string& v)
{
    return std::stod (v.substr (v.find (' ') + 1));
}

void clickOn (Dj& dj, const Control& c)
{
    dj.hands.click (c.centreX(), c.centreY());
}

void dragOnto (Dj& dj, const Control& from, const Control& to)
{
    dj.hands.drag (from.centreX(), from.centreY(), to.centreX(), to.centreY(), 20);
}

// The longest gap between two main-timer ticks after the first `skip` ticks.
double longestTickGap (const std::vector<std::string>& lines, int skip, double* at)
{
    double worst = 0.0;
    int n = 0;
    for (const auto& l : lines)
    {
        if (l.rfind ("timing tick ", 0) != 0)
            continue;
        std::istringstream in (l.substr (12));
        double t = 0, gap = 0;
        in >> t >> gap;
        if (n++ >= skip && gap > worst)
        {
            worst = gap;
            *at = t;
        }
    }
    return worst;
}

struct Heard
{
    double seconds = 0.0, peak = 0.0;
    // The longest run of digital silence on both channels, in seconds. The
    // music's noise bed never rests on zero: a run means the decks dropped
    // out (a key-lock stall, a lost block) while they played.
    double longestSilence = 0.0;
    bool read = false;
};

double longestSilence (juce::AudioFormatReader& reader)
{
    constexpr int kBlock = 1 << 16;
    juce::AudioBuffer<float> block (2, kBlock);
    juce::int64 run = 0, longest = 0;
    for (juce::int64 at = 0; at < reader.lengthInSamples; at += kBlock)
    {
        const int n = (int) std::min<juce::int64> (kBlock, reader.lengthInSamples - at);
        reader.read (&block, 0, n, at, true, true);
        for (int i = 0; i < n; ++i)
        {
            run = block.getSample (0, i) == 0.0f && block.getSample (1, i) == 0.0f ? run + 1 : 0;
            longest = std::max (longest, run);
        }
    }
    return (double) longest / reader.sampleRate;
}

Heard listenTo (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    Heard h;
    if (reader == nullptr || reader->sampleRate <= 0)
        return h;
    h.read = true;
    h.seconds = (double) reader->lengthInSamples / reader->sampleRate;
    juce::Range<float> ranges[2];
    reader->readMaxLevels (0, reader->lengthInSamples, ranges, (int) std::min<unsigned> (reader->numChannels, 2));
    for (auto& r : ranges)
        h.peak = std::max (h.peak, (double) std::max (-r.getStart(), r.getEnd()));
    h.longestSilence = longestSilence (*reader);
    return h;
}

class Session : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv ("DISPLAY") == nullptr)
            GTEST_SKIP() << "needs a display (run under xvfb-run -a)";
        folders = makeFolders();
        const auto made = MusicFolder::linked (folders.music.getFullPathName().toStdString(),
                                               juce::File (CORANDEL_SESSION_RUNS).getChildFile ("music").getFullPathName().toStdString());
        ASSERT_EQ (made, "");
        pulse = std::make_unique<PrivatePulse> (folders.pulse.getFullPathName().toStdString());
        ASSERT_TRUE (pulse->running()) << pulse->error;
        ASSERT_TRUE (hands.ready());
    }

    void TearDown() override
    {
        program.reset();
        pulse.reset();
        if (! HasFailure())
            folders.root.deleteRecursively();
        else
            std::cout << "kept for a look: " << folders.root.getFullPathName() << "\n";
    }

    // What the sanitizers or the program said on standard error that marks a fault.
    std::string sanitizerReport() const
    {
        const auto text = folders.root.getChildFile ("stderr.txt").loadFileAsString();
        for (const char* mark : { "ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:" })
            if (text.contains (mark))
                return text.fromFirstOccurrenceOf (mark, true, false).substring (0, 2000).toStdString();
        return {};
    }

    // The checks every run ends with: quits on SIGTERM with 0, no stall,
    // no xrun, no sanitizer report.
    void quitAndCheck (Dj& dj, const char* run)
    {
        const auto device = dj.waitState ("device", [] (const std::string&) { return true; });
        EXPECT_EQ (program->terminate (kPatience), 0) << run << ": SIGTERM did not end the program with 0";
        double at = 0;
        // The first ticks run while the window is still being shown.
        const double worst = longestTickGap (program->lines(), 5, &at);
        std::cout << run << ": the longest tick gap was " << worst << " ms at " << at << " ms\n";
        if (kTimingChecked)
            EXPECT_LE (worst, kStallMs) << run << ": the main thread stalled " << worst << " ms at " << at << " ms";
        std::istringstream in (device);
        double rate = 0;
        int xruns = -1;
        in >> rate >> xruns;
        EXPECT_GT (rate, 0.0) << run << ": no audio device was open";
        if (kTimingChecked)
            EXPECT_EQ (xruns, 0) << run << ": the audio device saw underruns";
        EXPECT_EQ (sanitizerReport(), "") << run;
    }

    Folders folders;
    std::unique_ptr<PrivatePulse> pulse;
    std::unique_ptr<RunningProgram> program;
    Hands hands;
};

TEST_F (Session, ADjsSessionEndToEndThenARestartFindsWhatWasLeft)
{
    // ---- the first run --------------------------------------------------
    program = start (folders, *pulse);
    {
        Dj dj (*program, hands, kPatience);
        try
        {
            // The scan and the analysis: every readable track, nothing left to analyse.
            dj.step ("scan and analysis");
            waitForLibrary (dj, MusicFolder::readableCount(), kScanPatience);
            loadFourDecks (dj);
            playAll (dj);

            // Deck 1 leads (AUTO: the first deck playing), the other three
            // follow it; key lock everywhere.
            // SYNC reads "> n" (the deck it follows) once on: found by its place.
            dj.step ("sync and key lock");
            for (int d = 1; d < 4; ++d)
            {
                dj.press (deckPath (d) + "ModifierButton.0");
                dj.expectOn (deckPath (d) + "ModifierButton.0", {}, true);
            }
            keyLockAll (dj);

            // Tempo up on the master, nudges on a follower.
            dj.step ("tempo and nudge");
            // A pixel of the short slider beside four decks is about 0.03.
            EXPECT_NEAR (tempoTo (dj, 0, 6.0), -0.75, 0.06);
            dj.press (deckPath (1), "+");
            dj.press (deckPath (1), "-");

            // A hot cue set, then jumped to; a 4-beat loop on and off; a roll.
            dj.step ("hot cue, loop, roll");
            // A pad's text carries its cue's time once set: found by its place.
            const auto pad = [] (int deck, int n) { return deckPath (deck) + "HoldButton." + std::to_string (n + 2); };
            dj.press (deckPath (0), "HOT CUE");
            dj.press (pad (0, 1));
            dj.expectOn (pad (0, 1), {}, true);
            dj.press (pad (0, 1));
            dj.press (deckPath (1), "4 BEATS");
            dj.press (deckPath (1), "4 BEATS");
            dj.press (deckPath (2), "ROLL");
            dj.press (pad (2, 2));
            dj.press (deckPath (2), "HOT CUE");

            // Every channel effect, the mixer models, the crossfader across.
            dj.step ("effects, mixer models, crossfader");
            for (const char* fx : { "KIVO", "TOLVERIA", "ORNELL", "SKELM" })
                dj.press ("MixerView.0/", fx);
            for (int i = 0; i < 3; ++i)
            {
                const auto model = dj.find ("MixerView.0/TextButton.12");
                hands.click (model.centreX(), model.centreY());
            }
            const auto fader = dj.find ("MixerView.0/Slider.4");
            hands.drag (fader.x + 4, fader.centreY(), fader.x + fader.w - 4, fader.centreY());
            hands.drag (fader.x + fader.w - 4, fader.centreY(), fader.centreX(), fader.centreY());

            // REC for 20 s.
            dj.step ("REC");
            size_t before = program->lineCount();
            // REC starts and stops in the same message as the status texts,
            // so their times on the program's clock are how long it was on.
            double startedAt = 0, stoppedAt = 0;
            dj.press ("MainComponent.0/TextButton", "REC");
            dj.waitSaid ("recording to", before, 0, &startedAt);
            program->waitForLine ([] (const std::string&) { return false; }, kRecordSeconds);
            dj.press ("MainComponent.0/TextButton.0");
            const auto said = dj.waitSaid ("recorded", before, 0, &stoppedAt);
            const double recordedFor = stoppedAt - startedAt;
            EXPECT_EQ (said.find ("missing"), std::string::npos) << said;

            // DIG: the picked track in the headphones; the audio thread
            // moves the preview's place, so a later place says it plays.
            dj.step ("DIG and a headphone preview");
            dj.press ("MainComponent.0/TextButton", "DIG");
            auto rows = digRows (dj, 2);
            clickOn (dj, rows[0]);
            clickOn (dj, dj.findIn (kDig, "TextButton", "LISTEN"));
            const double heardFrom = previewAt (dj.waitState ("preview", previewing));
            dj.waitState ("preview", [heardFrom] (const std::string& v) { return previewing (v) && previewAt (v) > heardFrom; });
            dj.findIn (kDig, "TextButton", "STOP");
            dj.key ("Escape");
            dj.waitState ("preview", [] (const std::string& v) { return ! previewing (v); });

            // A track's energy, a new mood and a note through its tag menu.
            dj.step ("tags");
            const auto tagged = openTagMenu (dj, digRows (dj)[0]);
            clickOn (dj, inSubmenu (dj, "ENERGY", energyItem (3)));
            dj.expectGone ("MenuWindow");
            EXPECT_EQ (openTagMenu (dj, digRows (dj)[0]), tagged);
            clickOn (dj, inSubmenu (dj, "MOODS", "NEW MOOD..."));
            answerDialog (dj, "deep");
            EXPECT_EQ (openTagMenu (dj, digRows (dj)[0]), tagged);
            clickOn (dj, menuItem (dj, "NOTE..."));
            answerDialog (dj, "bell");

            // A crate made by dropping the track on CRATES, a second track dropped on the crate.
            dj.step ("a crate and a track dropped on it");
            before = program->lineCount();
            rows = digRows (dj, 2);
            dragOnto (dj, rows[0], dj.findIn (kDig, "SideList.0/", "Row 3"));
            answerDialog (dj, "night");
            dj.waitSaid ("a new crate: NIGHT", before);
            rows = digRows (dj, 2);
            dragOnto (dj, rows[1], dj.findIn (kDig, "SideList.0/", "Row 4"));
            dj.waitSaid ("is in NIGHT", before);
            dj.key ("Escape");
            dj.expectGone (kDig);

            // Back and again.
            dj.step ("undo and redo");
            dj.key ("z", "ctrl");
            dj.key ("z", "ctrl+shift");

            // The folder out while one of its tracks is picked, then back in:
            // beside two decks, where the table shows rows; 3 and 4 play on.
            dj.step ("REMOVE, + FOLDER, RESCAN");
            dj.press ("MainComponent.0/TextButton", "2 DECKS");
            dj.expectGone ("MainComponent.0/DeckView.3");
            dj.step ("the folder and a track of it picked");
            const auto allRows = dj.find ("LibraryView.0/SideList.0/", "Row 2");
            hands.click (allRows.centreX(), allRows.centreY());
            const auto firstRow = dj.find (kTableRow);
            hands.click (firstRow.centreX(), firstRow.centreY());
            dj.press ("LibraryView.0/TextButton", "REMOVE");
            dj.waitSaid ("OUT OF THE LIBRARY", before);
            // The browser rebuilds its rows beside the pick: the program must live through it.
            for (int tick = 0; tick < 30 && program->alive(); ++tick)
                program->waitForLine ([] (const std::string& l) { return l.rfind ("timing tick", 0) == 0; }, kPatience,
                                      program->lineCount());
            ASSERT_TRUE (program->alive()) << "REMOVE of the folder holding the picked track ended the program (exit "
                                           << program->exitCode() << ")";
            dj.waitState ("library", [] (const std::string& v) { return v.rfind ("0 ", 0) == 0; });
            dj.step ("+ FOLDER");
            dj.press ("LibraryView.0/TextButton", "+ FOLDER");
            dj.find ("MenuWindow");
            dj.key ("Down");
            dj.key ("Return");
            dj.step ("RESCAN");
            dj.press ("LibraryView.0/TextButton", "RESCAN");
            // The recording is a track of the folder now, analysed in the background.
            waitForLibrary (dj, MusicFolder::readableCount(), kScanPatience, false);
            dj.step ("4 DECKS");
            showFourDecks (dj);

            // Every skin, ending on the third.
            dj.step ("skins");
            for (int skin = 1; skin <= 6 + 3; ++skin)
            {
                dj.press ("MainComponent.0/TextButton.7");
                dj.find ("MenuWindow");
                for (int i = 0; i < (skin - 1) % 6 + 1; ++i)
                    dj.key ("Down");
                dj.key ("Return");
                dj.expectGone ("MenuWindow");
            }
            const auto skinText = dj.find ("MainComponent.0/TextButton.7").text;
            const auto mixerText = dj.find ("MixerView.0/TextButton.12").text;
            const auto faderText = dj.find ("MixerView.0/Slider.4").text;

            // The controllers panel and the credits page, each closed with Esc.
            dj.step ("controllers panel and credits");
            dj.press ("MainComponent.0/TextButton", "CONTROLLERS");
            dj.find ("ControllerView");
            dj.key ("Escape");
            dj.expectGone ("ControllerView");
            dj.press ("MainComponent.0/TextButton", "THANK YOU");
            dj.find ("Page");
            dj.key ("Escape");

            // Deck 1's hot cue moved: cleared with Shift, set again further on.
            dj.step ("a hot cue moved");
            const auto setFirst = dj.find (pad (0, 1));
            hands.shiftClick (setFirst.centreX(), setFirst.centreY());
            dj.expectOn (pad (0, 1), {}, false);
            dj.press (pad (0, 1));
            dj.expectOn (pad (0, 1), {}, true);
            const auto movedCue = dj.find (pad (0, 1)).text;
            EXPECT_NE (movedCue, setFirst.text);

            // What the recording holds.
            dj.step ("quit");
            const auto recordings = folders.music.getChildFile ("TARN CORANDEL").getChildFile ("Recordings");
            const auto files = recordings.findChildFiles (juce::File::findFiles, false, "*.wav");
            ASSERT_EQ (files.size(), 1) << "one recording in " << recordings.getFullPathName();
            const auto heard = listenTo (files[0]);
            ASSERT_TRUE (heard.read);
            EXPECT_NEAR (heard.seconds, recordedFor / 1000.0, 0.5);
            EXPECT_GT (heard.peak, 0.01) << "the recording is silent";
            EXPECT_LT (heard.longestSilence, kLongestDropout) << "the recording drops out while four decks play";

            quitAndCheck (dj, "first run");

            // ---- the second run: what must have lasted ------------------
            program = start (folders, *pulse);
            Dj again (*program, hands, kPatience);
            again.step ("restarted");
            again.find (deckPath (3) + "Platter.0");
            again.waitState ("decks", [] (const std::string& v) { return v == "10 10 10 10"; });
            EXPECT_EQ (again.find ("MainComponent.0/TextButton.7").text, skinText);
            EXPECT_EQ (again.find ("MixerView.0/TextButton.12").text, mixerText);
            EXPECT_EQ (again.find ("MixerView.0/Slider.4").text, faderText);
            // The pads show the cues once the track's memory is read.
            EXPECT_NO_THROW (again.find (pad (0, 1), movedCue)) << "deck 1's moved hot cue";

            // The tags and the crate, as the DIG window shows them.
            again.step ("tags and crate");
            again.press ("MainComponent.0/TextButton", "DIG");
            EXPECT_EQ (openTagMenu (again, digRows (again)[0]), tagged);
            menuItem (again, "NOTE: bell");
            EXPECT_TRUE (inSubmenu (again, "ENERGY", energyItem (3)).on) << "the energy";
            EXPECT_TRUE (inSubmenu (again, "MOODS", "DEEP").on) << "the mood";
            EXPECT_TRUE (inSubmenu (again, "CRATE", "NIGHT").on) << "the track in its crate";
            closeMenus (again);
            clickOn (again, again.findIn (kDig, "SideList.0/", "Row 4"));
            digRows (again, 2, true);
            again.key ("Escape");
            again.expectGone (kDig);
            // Beside four decks the side list shows one row and scrolls the
            // rest: the folders are read beside two.
            again.press ("MainComponent.0/TextButton", "2 DECKS");
            again.expectGone ("MainComponent.0/DeckView.3");
            again.find ("LibraryView.0/SideList.0/", "Row 2");
            again.waitState ("library", [] (const std::string& v) { return v.rfind ("0 ", 0) != 0; });
            quitAndCheck (again, "second run");
        }
        catch (const StepFailed& failed)
        {
            FAIL() << failed.what() << "\n" << sanitizerReport();
        }
    }
}

} // namespace
} // namespace corandel::session
