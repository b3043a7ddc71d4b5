// --snapshot: pictures of the main window in a fixed demonstration state,
// rendered without showing a window and without touching any device or the
// user's settings file.

#include "app/CorandelApplication.h"

#include "app/SnapshotOptions.h"
#include "app/Tools.h"
#include "control/Router.h"
#include "engine/Engine.h"
#include "intake/Analysis.h"
#include "intake/Decode.h"
#include "library/Library.h"
#include "look/LookAndFeel.h"
#include "look/Palette.h"
#include "window/MainComponent.h"

#include <iostream>

namespace corandel
{
namespace
{

// An unset or empty DISPLAY answers at once, before JUCE's Desktop is asked for anything.
bool haveDisplay()
{
    const char* display = std::getenv ("DISPLAY");
    if (display == nullptr || *display == 0)
        return false;
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

// Written beside the target and moved over it once complete.
bool writePng (const juce::Image& image, const juce::File& file)
{
    juce::TemporaryFile temp (file);
    {
        // The inner scope closes the stream before the temporary file is moved over the target.
        juce::FileOutputStream out (temp.getFile(), 16384);
        if (! out.openedOk())
            return false;
        juce::PNGImageFormat png;
        if (! png.writeImageToStream (image, out))
            return false;
        // Output is buffered, so a full disk may show only after the flush. The status is read
        // then, and a failure leaves the target untouched.
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temp.overwriteTargetFileWithTemporary();
}

bool writeAndTell (const juce::Image& image, const juce::File& file)
{
    if (! writePng (image, file))
        return false;
    std::cout << "wrote " << file.getFullPathName() << "\n" << std::flush;
    return true;
}

void render (Engine& engine, juce::AudioBuffer<float>& scratch)
{
    // The four channels and 512 samples must match the scratch buffer and the block size given to
    // prepare in snapshot.
    engine.process (scratch.getArrayOfWritePointers(), 4, 512);
}

// The track's own analysis, with the grid of its cache when it has one.
std::shared_ptr<const Track> demonstrationTrack (const juce::File& file, juce::AudioFormatManager& formats)
{
    juce::String error;
    std::shared_ptr<Track> track (decode (file, formats, error));
    // A file that can't be decoded gives null, and the caller leaves that deck empty.
    if (track == nullptr)
        return nullptr;
    track->analysis = analysis::analyse (track->audio, track->sampleRate, nullptr);
    // Only the tempo and beat positions are taken from the cache; the rest of the analysis stays
    // the one just made.
    Analysis cached;
    if (tools::cachedGrid (file, cached))
    {
        track->analysis.bpm = cached.bpm;
        track->analysis.firstBeat = cached.firstBeat;
        track->analysis.heardBpm = cached.heardBpm;
        track->analysis.heardFirst = cached.heardFirst;
    }
    return track;
}

// Queues the state that the pictures show. Decks count from 0 here but from 1 in the status text,
// so deck 1 below is the "deck 2" that loops. The commands take effect as snapshot renders blocks
// afterwards.
void sendDemonstration (Engine& engine)
{
    engine.send (Command::make (Cmd::seek, 0, 62.0));
    engine.send (Command::make (Cmd::seek, 1, 95.0));
    engine.send (Command::make (Cmd::hotCuePress, 0, 0, 0));
    engine.send (Command::make (Cmd::hotCuePress, 0, 0, 3));
    engine.send (Command::make (Cmd::playPause, 0));
    engine.send (Command::make (Cmd::loopAuto, 1, 4.0));
    engine.send (Command::make (Cmd::seek, 2, 30.0));
    engine.send (Command::make (Cmd::syncOn, 2));
    engine.send (Command::make (Cmd::playPause, 2));
    engine.send (Command::make (Cmd::seek, 3, 140.0));
}

juce::File digPictureFor (const juce::File& output)
{
    // For an output of "main.png" this gives "main_dig.png" in the same folder.
    return output.getSiblingFile (output.getFileNameWithoutExtension() + "_dig.png");
}

} // namespace

// Builds the same parts as startUp but opens no audio device, and drives the engine by hand
// through render. The parts live in the members, so they are taken down again at the end, before
// shutdown runs.
int CorandelApplication::snapshot (const juce::StringArray& tokens, int flagIndex)
{
    if (! haveDisplay())
    {
        std::cout << "--snapshot needs a display (run it under xvfb-run -a)\n" << std::flush;
        return 1;
    }
    const auto options = snapshot::parse (tokens, flagIndex, juce::File::getCurrentWorkingDirectory());
    for (const auto& line : options.warnings)
        std::cerr << "--snapshot: " << line << "\n";
    // The parser takes the token after the flag as the output file whatever it is, so an option
    // there would become a file name.
    if (tokens[flagIndex + 1].startsWith ("--"))
    {
        std::cerr << "--snapshot: the output file comes first\n";
        return 1;
    }

    lookAndFeel = std::make_unique<look::LookAndFeel>();
    juce::LookAndFeel::setDefaultLookAndFeel (lookAndFeel.get());
    auto snapshotOptions = settingsOptions();
    snapshotOptions.applicationName = "snapshot";
    // A file of its own beside the real settings, so nothing the main component stores here
    // reaches the user's.
    settings = std::make_unique<SettingsFile> (settingsFile().getSiblingFile ("snapshot.xml"), snapshotOptions);
    engine = std::make_unique<Engine>();
    // No device callback runs to prepare the engine, so the rate and block size are set here.
    engine->prepare (48000, 512);
    library = std::make_unique<Library>();
    router = std::make_unique<Router> (*engine);
    juce::AudioFormatManager formats;
    registerFormats (formats);

    if (options.library != juce::File())
    {
        library->folders = { options.library.getFullPathName() };
        library->scanNow();
    }
    // The index is the deck number: if the second of three files fails to decode, the third still
    // goes to deck 2, counted from 0.
    for (int i = 0; i < options.tracks.size(); ++i)
        if (auto track = demonstrationTrack (options.tracks[i], formats))
        {
            // as a scan would: the cover inside or beside the file becomes
            // its cover art file, which the deck header draws
            Entry entry;
            // Must come before the load, which moves track away and leaves it null.
            Library::readFileInfo (track->file, entry);
            engine->load (i, std::move (track), TrackMemory());
        }

    juce::AudioBuffer<float> scratch (4, 512);
    render (*engine, scratch);
    sendDemonstration (*engine);
    // 200 blocks of 512 samples at 48000 Hz are about 2.1 seconds, so the playing decks have moved
    // on from where they were placed.
    for (int i = 0; i < 200; ++i)
        render (*engine, scratch);

    auto& params = engine->params;
    // Channel 1 is deck 2 on screen: this is the "LOW killed" of the status text.
    params.channels[1].low = 0.0f;
    params.channels[0].filter = -0.35f;
    params.xfader = 0.38f;
    params.channels[0].fx = 0.45f;

    bool wrote = false;
    {
        // Lives in a scope of its own because it holds references to the engine, library and
        // router, which are deleted right after it.
        MainComponent main (*engine, *library, *router, deviceManager, *settings);
        // Three tracks already need the four-deck layout; with one or two the window shows two
        // decks.
        const bool fourDecks = options.tracks.size() >= 3;
        main.setDecks (fourDecks ? 4 : 2);
        const int skin = look::skinNamed (options.skin);
        // A name that matches no skin gives a negative index, and the first skin is used.
        main.setSkin (skin < 0 ? 0 : skin);
        main.setSideBrowsers (options.sides);
        params.mixerType = options.mixerType;
        params.drive = 0.6f;
        main.setSize (options.width, options.height);
        if (options.library != juce::File())
        {
            main.browser.moveSelection (0);
            main.rightBrowser.moveSelection (3);
        }
        main.say (fourDecks ? "4 decks: 1 playing, 2 in a loop, 3 synced to 1, 4 waiting"
                            : "deck 1: loaded, playing.  deck 2: a 4-beat loop, LOW killed");
        // Audio blocks and timer ticks alternate, so the window redraws from an engine that is
        // moving. The 30 blocks add 0.32 seconds.
        for (int i = 0; i < 30; ++i)
        {
            render (*engine, scratch);
            main.timerCallback();
        }

        // Drawn at twice the size: a window of 1180 by 780 gives a picture of 2360 by 1560 pixels.
        const auto picture = main.createComponentSnapshot (main.getLocalBounds(), true, 2.0f);
        wrote = writeAndTell (picture, options.output);

        if (options.dig)
        {
            auto& dig = main.digBrowser;
            dig.setDecks (main.deckCount >= 4 ? 4 : 2);
            dig.setBounds (0, 0, 1240, 820);
            dig.refreshList();
            dig.moveSelection (2);
            dig.refresh();
            // Twice the 1240 by 820 bounds set above, to match the scale of 2 used when painting.
            // Change them together.
            juce::Image image (juce::Image::ARGB, 2480, 1640, true);
            {
                juce::Graphics g (image);
                g.addTransform (juce::AffineTransform::scale (2.0f));
                g.fillAll (look::pal().background);
                dig.paintEntireComponent (g, true);
            }
            // The write stands on the left so that it runs even when the first picture failed; one
            // failure still makes the result false.
            wrote = writeAndTell (image, digPictureFor (options.output)) && wrote;
        }
    }

    // The router refers to the engine, so it goes first. The settings stay, and shutdown flushes
    // them.
    router = nullptr;
    library = nullptr;
    engine = nullptr;
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    lookAndFeel = nullptr;
    return wrote ? 0 : 1;
}

} // namespace corandel
