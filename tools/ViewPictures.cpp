// Pictures of every view in fixed states, and a pixel comparison of two
// folders of them: a change to how views paint must leave what they show
// as it was.
//
//   corandel_pictures render <folder>     writes one PNG per view and state
//   corandel_pictures compare <a> <b>     mean channel difference per picture;
//                                         fails when one reaches 2 or is missing

#include "control/Router.h"
#include "engine/Engine.h"
#include "library/Folders.h"
#include "library/Library.h"
#include "look/LookAndFeel.h"
#include "look/Palette.h"
#include "support/QuietX.h"
#include "ui/DeckView.h"
#include "ui/Knob.h"
#include "ui/Meter.h"
#include "ui/MixerView.h"
#include "ui/Overview.h"
#include "ui/Platter.h"
#include "ui/ScrollingWave.h"
#include "ui/WaveTracks.h"
#include "window/MainComponent.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

namespace
{
using namespace corandel;

constexpr double kLimit = 2.0;   // mean difference per channel, 0..255, a picture may differ by
constexpr int kSkins[] { 0, 5 }; // a dark skin and the day skin

// Encodes into a temporary file beside the target and swaps it in at the end, so a failed write
// leaves an earlier picture of that name as it was. Returns false when opening, encoding or the
// swap fails.
bool writePng (const juce::Image& image, const juce::File& file)
{
    juce::TemporaryFile temp (file);
    {
        // The inner block closes the stream before the swap, since some systems will not move a
        // file that is still open.
        juce::FileOutputStream out (temp.getFile());
        juce::PNGImageFormat png;
        if (! out.openedOk() || ! png.writeImageToStream (image, out))
            return false;
        out.flush();
    }
    return temp.overwriteTargetFileWithTemporary();
}

// Four decks with a track each, published as the audio thread would, with a
// stamp so old that the playhead no longer depends on the clock.
void publishDecks (Engine& engine, bool playing)
{
    for (int d = 0; d < 4; ++d)
    {
        // Every deck gets values of its own, so a view that reads the wrong deck gives a different
        // picture. For d = 2 the position is 104, the cue 102, the hot cues 106 and 109 and the
        // loop 105 to 107.
        auto track = test::musicTrack (360, 122 + 2 * d, 0.15);
        track->title = "TRACK " + juce::String (d + 1);
        track->artist = "ARTIST";
        track->analysis.key = "A min";
        track->analysis.camelot = "8A";
        engine.load (d, track, {});
        auto& s = engine.decks[(size_t) d].status;
        s.loaded = true;
        s.length = 360;
        s.position = 90 + 7 * d;
        s.speed = playing ? 1 : 0;
        // The fourth deck runs at speed 1 without being audible, so the playing state shows both
        // cases.
        s.audible = playing && d != 3;
        s.gridBpm = track->analysis.bpm;
        // The factor 1.02 and the 2.0 percent on the next line describe the same tempo change and
        // have to be altered together.
        s.bpm = track->analysis.bpm * (d == 1 ? 1.02 : 1.0);
        s.tempoPercent = d == 1 ? 2.0 : 0.0;
        s.firstBeat = track->analysis.firstBeat;
        s.cue = 88 + 7 * d;
        s.hot[0] = 92 + 7 * d;
        s.hot[2] = 95 + 7 * d;
        // The loop is on index 2 because widgets() draws that deck in its second deck view and in
        // both waves.
        if (d == 2)
        {
            s.loopIn = 91 + 7 * d;   // on screen, right of the needle
            s.loopOut = 93 + 7 * d;
            s.loopActive = true;
        }
        s.sync = d == 1;
        s.isMaster = d == 0;
        s.stamp = 0;
        s.gridVersion = 1;
    }
    engine.masterDeck = 0;
    // Gives the channels 0.2, 0.4, 0.6 and 0.8, so no two meters look alike.
    for (int c = 0; c < 4; ++c)
        engine.params.peak[c] = 0.2f + 0.2f * (float) c;
    engine.params.masterPeak[0] = 0.7f;
    engine.params.masterPeak[1] = 0.6f;
}

// Sets the default look-and-feel and the application-support folder for the whole process and puts
// both back at the end, so only one may exist at a time. JUCE's GUI has to be initialised before
// it is made.
struct Renderer
{
    explicit Renderer (const juce::File& folderIn) : folder (folderIn)
    {
        test::quietXErrors();
        juce::LookAndFeel::setDefaultLookAndFeel (&lf);
        support.createDirectory();
        setAppSupportFolder (support.getChildFile ("support"));
    }
    ~Renderer()
    {
        // JUCE keeps only a pointer to the default look-and-feel. It has to be cleared while lf
        // still exists, and members are destroyed after this body.
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        setAppSupportFolder ({});
        support.deleteRecursively();
    }

    // Paints a component without putting it in a window and writes it under its name plus the
    // current skin index, as in window_4_playing_skin5.png. The skin must be set beforehand, or
    // the picture takes the other skin's name.
    bool keep (juce::Component& c, const juce::String& name)
    {
        // At least one pixel each way, because an image without area is not valid. It starts out
        // transparent, so places the component leaves unpainted keep alpha 0, which the comparison
        // counts too.
        juce::Image image (juce::Image::ARGB, std::max (c.getWidth(), 1), std::max (c.getHeight(), 1), true);
        {
            juce::Graphics g (image);
            c.paintEntireComponent (g, true);
        }
        const auto file = folder.getChildFile (name + "_skin" + juce::String (look::skinIndex()) + ".png");
        const bool ok = writePng (image, file);
        std::printf ("%s %s\n", ok ? "wrote" : "COULD NOT WRITE", file.getFullPathName().toRawUTF8());
        return ok;
    }

    bool window (int decks, bool loaded, bool playing)
    {
        Engine engine;
        Library library;
        Router router { engine };
        juce::AudioDeviceManager devices;
        juce::PropertiesFile settings { support.getChildFile ("settings.xml"), {} };
        if (loaded)
            publishDecks (engine, playing);
        // Holds references to the objects above it, so it is declared last and destroyed first.
        MainComponent main (engine, library, router, devices, settings);
        main.setSize (1440, 920);
        bool ok = true;
        for (int skin : kSkins)
        {
            main.setSkin (skin);
            main.setDecks (decks);
            // No message loop runs here, so the timer's work is called by hand to bring the views
            // up to date before the picture.
            for (int i = 0; i < 12; ++i)
                main.timerCallback();
            // keep() stands to the left of && so that it runs even after an earlier failure; the
            // other way round, one failed write would skip the remaining pictures.
            ok = keep (main, "window_" + juce::String (decks) + (loaded ? (playing ? "_playing" : "_stopped") : "_empty")) && ok;
        }
        return ok;
    }

    bool widgets()
    {
        Engine engine;
        Router router { engine };
        publishDecks (engine, true);
        bool ok = true;
        for (int skin : kSkins)
        {
            // Written directly, since there is no MainComponent here to take setSkin().
            look::skinIndex() = skin;
            ++look::skinGeneration();
            for (int d : { 0, 2 })
            {
                ui::DeckView deck (engine, router, d);
                deck.tagsFor = [] (const juce::File&) { Tags t; t.colour = 3; t.energy = 4; return t; };
                deck.setSize (720, 560);
                deck.refresh();
                ok = keep (deck, "deck_" + juce::String (d + 1)) && ok;
                // The same view is used again, so this has to wait until the full-size picture is
                // kept. refresh() follows the new size.
                deck.compact = true;
                deck.setSize (464, 226);
                deck.refresh();
                ok = keep (deck, "deck_compact_" + juce::String (d + 1)) && ok;
            }
            for (bool strip : { false, true })
            {
                ui::ScrollingWave wave (engine, 2);
                wave.strip = strip;
                wave.setSize (strip ? 1400 : 700, strip ? 64 : 120);
                wave.refresh();
                ok = keep (wave, strip ? "lane" : "wave") && ok;
            }
            ui::Overview overview (engine, 1);
            overview.setSize (600, 40);
            overview.refresh();
            ok = keep (overview, "overview") && ok;
            ui::Platter platter (engine, 0);
            platter.setSize (160, 160);
            platter.refresh();
            ok = keep (platter, "platter") && ok;
            for (int type : { 0, 1, 2 })
                for (int decks : { 2, 4 })
                {
                    engine.params.mixerType = type;
                    engine.params.driveGlow = 0.6f;
                    engine.params.gainReduction = 2.5f;
                    ui::MixerView mixer (engine);
                    mixer.setBounds (0, 0, decks == 4 ? 472 : 354, decks == 4 ? 481 : 520);
                    mixer.setDecks (decks);
                    for (int i = 0; i < 3; ++i)
                        mixer.refresh();
                    ok = keep (mixer, "mixer_" + juce::String (decks) + "_" + juce::String (type)) && ok;
                }
            // Without this the next skin's decks and waves would be drawn with mixer type 2, the
            // last one of the loop.
            engine.params.mixerType = 0;
            ui::Meter meter;
            meter.setSize (10, 200);
            meter.feed (0.5f);
            ok = keep (meter, "meter") && ok;
            ui::Knob knob ("GAIN", look::deckColour (1), -12, 12, 0, true);
            knob.setSize (48, 60);
            knob.show (4);
            ok = keep (knob, "knob") && ok;
        }
        look::skinIndex() = 0;
        return ok;
    }

    juce::File folder;
    // createTempFile() only picks an unused name; the constructor makes a folder of it.
    juce::File support = juce::File::createTempFile ("corandel-pictures");
    look::LookAndFeel lf;
};

// The mean over all pixels and the four channels of |a - b|; -1 when the sizes differ.
double meanDifference (const juce::Image& a, const juce::Image& b)
{
    if (a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight())
        return -1;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    double sum = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto pa = da.getPixelColour (x, y), pb = db.getPixelColour (x, y);
            sum += std::abs (pa.getRed() - pb.getRed()) + std::abs (pa.getGreen() - pb.getGreen())
                   + std::abs (pa.getBlue() - pb.getBlue()) + std::abs (pa.getAlpha() - pb.getAlpha());
        }
    // Area counts as much as strength: in a 100 by 100 picture, a 10 by 10 patch going from opaque
    // black to opaque 200, 200, 200 sums to 60000, and 60000 / 40000 is 1.5. Starting with 4.0
    // keeps the product out of integer arithmetic.
    return sum / (4.0 * a.getWidth() * a.getHeight());
}

// Goes by the files of the first folder and looks up each name in the second. Returns the exit
// code: 0 when every pair is under the limit, otherwise 1.
int compare (const juce::File& before, const juce::File& after)
{
    int failures = 0, count = 0;
    for (const auto& file : before.findChildFiles (juce::File::findFiles, false, "*.png"))
    {
        ++count;
        const auto other = after.getChildFile (file.getFileName());
        const auto a = juce::ImageFileFormat::loadFrom (file), b = juce::ImageFileFormat::loadFrom (other);
        // A missing or unreadable file loads as a null image and gets the same -1 as a size
        // mismatch, so both count as failures.
        const double d = a.isNull() || b.isNull() ? -1 : meanDifference (a, b);
        const bool ok = d >= 0 && d < kLimit;
        failures += ok ? 0 : 1;
        std::printf ("%-36s %s\n", file.getFileName().toRawUTF8(),
                     d < 0 ? "MISSING OR OTHER SIZE" : juce::String (d, 4).toRawUTF8());
    }
    std::printf ("%d pictures, %d at or over a mean difference of %.1f\n", count, failures, kLimit);
    // A first folder without pictures fails too, or a mistyped path would pass as no difference.
    return failures == 0 && count > 0 ? 0 : 1;
}
} // namespace

// Exits with 0 on success, 1 when a picture fails and 2 for wrong arguments. Relative folders are
// taken from the working directory.
int main (int argc, char** argv)
{
    const juce::String mode (argc > 1 ? argv[1] : "");
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    if (mode == "compare" && argc == 4)
        return compare (cwd.getChildFile (argv[2]), cwd.getChildFile (argv[3]));
    if (mode != "render" || argc != 3)
    {
        std::fprintf (stderr, "usage: corandel_pictures render <folder> | compare <before> <after>\n");
        return 2;
    }
    // Declared before the renderer so that it outlives it: components and the look-and-feel must
    // be gone before JUCE's GUI shuts down.
    juce::ScopedJuceInitialiser_GUI gui;
    const auto folder = cwd.getChildFile (argv[2]);
    if (! folder.createDirectory())
        return 1;
    Renderer renderer (folder);
    bool ok = renderer.widgets();
    ok = renderer.window (2, false, false) && ok;
    ok = renderer.window (4, true, false) && ok;
    ok = renderer.window (4, true, true) && ok;
    return ok ? 0 : 1;
}
