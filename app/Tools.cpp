/*
 * Runs the command-line tools that need no window: one prints the tempo, key and level of tracks,
 * one turns a track into a WAV file, and one records two synced decks. tokenise splits the command
 * line, pickTool chooses a tool from the tokens, and runHeadless calls it; the tool then takes its
 * arguments from the tokens behind its flag. Audio comes in through decode and WAV files go out
 * through writeWav. The number returned is the exit code, 0 for success.
 */
#include "app/Tools.h"

#include "engine/Engine.h"
#include "intake/Analysis.h"
#include "intake/Decode.h"
#include "intake/LeadingNumber.h"
#include "library/Library.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <iostream>
#include <sstream>

namespace corandel::tools
{
namespace
{

// "plain": the stream's default formatting of a double (six significant digits).
std::string plain (double value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

void print (const juce::String& text)
{
    std::cout << text << std::flush;
}

// Only the double quotes that grouped the token go: juce::String::unquoted
// would also take a lone leading quote or apostrophe from a file name.
juce::String withoutSurroundingQuotes (const juce::String& token)
{
    auto text = token;
    if (text.startsWithChar ('"'))
    {
        text = text.substring (1);
        if (text.endsWithChar ('"'))
            text = text.dropLastCharacters (1);
    }
    return text;
}

juce::File argumentFile (const juce::String& token)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (token);
}

juce::StringArray argumentsAfter (const juce::StringArray& tokens, const juce::String& flag)
{
    juce::StringArray after;
    // A missing flag gives -1, and the loop would then return every token. The tools run only
    // after pickTool has found their flag.
    const int at = tokens.indexOf (flag);
    for (int i = at + 1; i < tokens.size(); ++i)
        after.add (tokens[i]);
    return after;
}

std::unique_ptr<juce::AudioFormatWriter> wavWriter (const juce::File& out, double rate, int channels)
{
    auto stream = std::make_unique<juce::FileOutputStream> (out, 32768);
    if (! stream->openedOk())
        return nullptr;
    juce::WavAudioFormat wav;
    // createWriterFor takes over the stream only when it succeeds. On failure the unique_ptr still
    // owns it and closes the file.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, (unsigned int) channels, 24, {}, 0));
    if (writer != nullptr)
        stream.release(); // the writer owns it now
    return writer;
}

// The new file is written beside the target and replaces it only once it is
// complete, so a failed write leaves an existing file as it was.
bool writeWav (const juce::File& out, const juce::AudioBuffer<float>& audio, int samples, double rate)
{
    juce::TemporaryFile temp (out);
    {
        // The inner block ends the writer's life before the temporary file is moved: its
        // destructor completes the WAV header and closes the file, which must be done before the
        // file takes the target's place.
        auto writer = wavWriter (temp.getFile(), rate, audio.getNumChannels());
        if (writer == nullptr)
            return false;
        if (! writer->writeFromAudioSampleBuffer (audio, 0, samples))
            return false;
    }
    return temp.overwriteTargetFileWithTemporary();
}

// Returns the number of files that could not be decoded; a bad file is reported and the rest still
// run. The first time printed counts from before decode, so it covers decoding and analysis
// together.
int analyseTracks (const juce::StringArray& tokens)
{
    juce::AudioFormatManager formats;
    registerFormats (formats);
    int failures = 0;

    for (const auto& token : argumentsAfter (tokens, "--analyse"))
    {
        const auto file = argumentFile (token);
        const double start = juce::Time::getMillisecondCounterHiRes();
        juce::String error;
        auto track = decode (file, formats, error);
        if (track == nullptr)
        {
            print (file.getFileName() + ": " + error + "\n");
            ++failures;
            continue;
        }

        const auto a = analysis::analyse (track->audio, track->sampleRate, nullptr);
        const double seconds = track->sampleRate > 0 ? track->audio.getNumSamples() / track->sampleRate : 0.0;
        print (file.getFileName() + "\n   " + juce::String (a.bpm, 2) + " BPM   first beat "
               + juce::String (a.firstBeat, 3) + " s   " + a.key + " (" + a.camelot + ")   level "
               + juce::String (a.loudness, 1) + " dB (auto gain " + juce::String (a.autoGain, 1) + ")   "
               + juce::String (seconds, 1) + " s   took "
               + juce::String ((juce::Time::getMillisecondCounterHiRes() - start) / 1000.0, 2) + " s\n");

        double bpm = a.bpm, first = a.firstBeat;
        const double t = juce::Time::getMillisecondCounterHiRes();
        const double ratio = analysis::snapGrid (track->audio, track->sampleRate, a.bpm, a.firstBeat, bpm, first);
        print ("   SNAP: " + juce::String (bpm, 3) + " BPM   first beat " + juce::String (first, 4) + " s   fits x"
               + juce::String (ratio, 2) + "   took "
               + juce::String ((juce::Time::getMillisecondCounterHiRes() - t) / 1000.0, 2) + " s\n");

        // The same search from a first beat 0.1 s later, such as 0.350 instead of 0.250. Held
        // against the line above, it shows how far the result depends on the starting point.
        double lateBpm = a.bpm, lateFirst = a.firstBeat + 0.1;
        analysis::snapGrid (track->audio, track->sampleRate, a.bpm, a.firstBeat + 0.1, lateBpm, lateFirst);
        print ("   SNAP from 100 ms late: " + juce::String (lateBpm, 3) + " BPM   first beat "
               + juce::String (lateFirst, 4) + " s\n");
    }
    return failures;
}

int decodeToWav (const juce::StringArray& tokens)
{
    const auto args = argumentsAfter (tokens, "--decode");
    if (args.size() < 2)
    {
        print ("--decode <file> <out.wav>\n");
        return 1;
    }

    juce::AudioFormatManager formats;
    registerFormats (formats);
    juce::String error;
    auto track = decode (argumentFile (args[0]), formats, error);
    if (track == nullptr)
    {
        print (error + "\n");
        return 1;
    }

    const auto out = argumentFile (args[1]);
    if (! writeWav (out, track->audio, track->audio.getNumSamples(), track->sampleRate))
        return 1;
    print ("wrote " + out.getFullPathName() + " (" + plain (track->sampleRate) + " Hz)\n");
    return 0;
}

// ---- --synccheck ---------------------------------------------------------------

std::shared_ptr<Track> loadForSyncCheck (const juce::String& token, juce::AudioFormatManager& formats)
{
    const auto file = argumentFile (token);
    juce::String error;
    std::shared_ptr<Track> track (decode (file, formats, error));
    if (track == nullptr)
        return nullptr;

    // A cached grid spares the full analysis. Only the tempo and first beat are copied then; the
    // track's other analysis fields stay as decode left them.
    Analysis cached;
    if (cachedGrid (file, cached))
    {
        track->analysis.bpm = cached.bpm;
        track->analysis.firstBeat = cached.firstBeat;
    }
    else
    {
        track->analysis = analysis::analyse (track->audio, track->sampleRate, nullptr);
    }
    std::cout << file.getFileName() << ": " << plain (track->analysis.bpm) << " BPM, first beat "
              << plain (track->analysis.firstBeat) << "\n" << std::flush;
    return track;
}

// Plays two tracks on decks 0 and 1 by calling the engine directly, and keeps the first two output
// channels. The capture holds 1764000 samples, 40 s at 44100 Hz; the longest pass asks for 0.05 +
// 2 + 3 + 30 = 35.05 s. Once it is full the engine still runs, but nothing more is recorded.
class SyncScene
{
public:
    SyncScene (std::shared_ptr<const Track> master, std::shared_ptr<const Track> follower)
        : capture (2, 1764000)
    {
        engine.prepare (44100, 512);
        engine.load (0, std::move (master), {});
        engine.load (1, std::move (follower), {});
        capture.clear();
    }

    void render (double seconds)
    {
        // Only whole blocks are run, so the time is rounded down: 2 s is 88200 samples, which
        // gives 172 blocks or 88064 samples.
        const int blocks = (int) (seconds * 44100 / 512);
        for (int b = 0; b < blocks; ++b)
        {
            engine.process (scratch.getArrayOfWritePointers(), 4, 512);
            if (written + 512 > capture.getNumSamples())
                continue;
            for (int ch = 0; ch < 2; ++ch)
                capture.copyFrom (ch, written, scratch, ch, 0, 512);
            written += 512;
        }
    }

    void send (Cmd kind, int deck, double value = 0) { engine.send (Command::make (kind, deck, value)); }

    Engine engine;
    juce::AudioBuffer<float> scratch { 4, 512 };
    juce::AudioBuffer<float> capture;
    int written = 0;
};

// Records one deck of the pair with the other's fader at 0. Both passes send the same commands
// after the same number of blocks, so the two files share one time line and their beats can be
// compared. Returns 1 when the file can't be written.
int syncPass (const juce::File& folder, const juce::String& name, bool followerPass, bool mode1,
              const std::shared_ptr<const Track>& master, const std::shared_ptr<const Track>& follower)
{
    auto scene = std::make_unique<SyncScene> (master, follower);
    scene->engine.params.channels[0].fader.store (followerPass ? 0.0f : 1.0f);
    scene->engine.params.channels[1].fader.store (followerPass ? 1.0f : 0.0f);
    scene->engine.params.xfader.store (0.5f);

    scene->render (0.05);
    scene->send (Cmd::seek, 0, 60.0);
    scene->send (Cmd::seek, 1, 90.37);
    scene->send (Cmd::playPause, 0);
    scene->render (2);
    // Mode 1 turns sync on before the follower starts; the other mode lets it run for 3 s first,
    // so sync meets a deck that is already playing.
    if (mode1)
    {
        scene->send (Cmd::syncOn, 1);
        scene->send (Cmd::playPause, 1);
    }
    else
    {
        scene->send (Cmd::playPause, 1);
        scene->render (3);
        scene->send (Cmd::syncOn, 1);
    }
    scene->render (30);

    const auto file = folder.getChildFile (name);
    if (! writeWav (file, scene->capture, scene->written, 44100))
        return 1;
    std::cout << "wrote " << file.getFullPathName() << "  (follower bpm "
              << plain (scene->engine.decks[1].status.bpm.load()) << ", master "
              << plain (scene->engine.decks[0].status.bpm.load()) << ")\n" << std::flush;
    return 0;
}

int syncCheck (const juce::StringArray& tokens)
{
    const auto args = argumentsAfter (tokens, "--synccheck");
    if (args.size() < 3)
    {
        print ("--synccheck <out> <master> <follower> [1|2]\n");
        return 1;
    }
    const auto folder = argumentFile (args[0]);
    folder.createDirectory();
    const bool mode1 = args.size() < 4 || args[3].getIntValue() == 1;
    const double offset = args.size() >= 5 ? leadingDouble (args[4]) : 0.0;

    juce::AudioFormatManager formats;
    registerFormats (formats);
    auto master = loadForSyncCheck (args[1], formats);
    auto follower = loadForSyncCheck (args[2], formats);
    if (master == nullptr || follower == nullptr)
    {
        print ("can't read a track\n");
        return 1;
    }
    // The optional fifth argument shifts the follower's grid: 0.02 turns a first beat of 0.30 into
    // 0.32. This comes before the passes, which get the track as const.
    follower->analysis.firstBeat += offset;

    const std::shared_ptr<const Track> m = master, f = follower;
    int result = syncPass (folder, "master.wav", false, mode1, m, f);
    // The second pass runs even when the first has failed, and the failure is kept in the result.
    result |= syncPass (folder, "follower.wav", true, mode1, m, f);
    return result;
}

} // namespace

// cached may already have changed when the answer is false, since the tempo is tested after
// readCache has run; use it only on true.
bool cachedGrid (const juce::File& file, Analysis& cached)
{
    TrackMemory memory;
    double seconds = 0;
    juce::String title, artist;
    return Library::readCache (file, cached, memory, seconds, title, artist, false) && cached.bpm > 1;
}

juce::StringArray tokenise (const juce::String& commandLine)
{
    juce::StringArray tokens;
    tokens.addTokens (commandLine, " \t\r\n", "\"");
    // Runs of white space leave empty tokens, which go here. This comes before the quotes are
    // removed, so an argument written as "" is not empty yet and keeps its place.
    tokens.removeEmptyStrings (true);
    for (auto& token : tokens)
        token = withoutSurroundingQuotes (token);
    return tokens;
}

juce::String pickTool (const juce::StringArray& tokens)
{
    for (const char* flag : { "--analyse", "--decode", "--synccheck" })
        if (tokens.contains (flag))
            return flag;
    const int snapshot = tokens.indexOf ("--snapshot");
    if (snapshot >= 0 && snapshot < tokens.size() - 1)
        return "--snapshot";
    return {};
}

// No value comes back both when no tool was asked for and when the tool is --snapshot; pickTool
// tells the two apart.
std::optional<int> runHeadless (const juce::StringArray& tokens)
{
    const auto tool = pickTool (tokens);
    if (tool == "--analyse")
        return analyseTracks (tokens);
    if (tool == "--decode")
        return decodeToWav (tokens);
    if (tool == "--synccheck")
        return syncCheck (tokens);
    return std::nullopt;
}

} // namespace corandel::tools
