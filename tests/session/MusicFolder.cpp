/*
 * Synthesizes beat tracks as 16-bit WAV, encodes them with the ffmpeg command and hard-links the
 * finished set into a run's folder. linked() is the cached way in: it compares a text built from
 * the track table with the stamp in the cache, calls make() when they differ, then links. make()
 * writes and converts track by track, checks the sizes, and last derives the damaged file from
 * track 20. Errors travel as text, empty for success, and the stamp is written only after make()
 * succeeded, so a half-filled cache is made again.
 */
#include "session/MusicFolder.h"

#include "app/ProgramRunner.h"

#include <cmath>
#include <cstdlib>

namespace corandel::session
{
namespace
{
struct Track
{
    const char* name;
    const char* ffmpegArgs; // '|' between arguments; empty: the WAV itself
    double bpm;
    int channels = 2;
    double rate = 44100.0;
};

// Twenty readable tracks and one damaged.
const Track kTracks[] = {
    { "01 Harbour Lights.flac", "-c:a|flac", 120.0 },
    { "02 Low Tide.ogg", "-c:a|libvorbis|-q:a|9", 122.0 },
    { "03 Night Ferry.mp3", "-c:a|libmp3lame|-b:a|320k", 124.0 },
    { "04 Salt Road.m4a", "-c:a|aac|-b:a|320k", 126.0 },
    { "05 Breakwater.wav", "", 128.0 },
    { "06 Gull Song.aiff", "-c:a|pcm_s16be", 121.0 },
    { "07 One Voice.flac", "-c:a|flac", 123.0, 1 },
    { "08 High Rate.flac", "-c:a|flac", 125.0, 2, 96000.0 },
    { "09 Ночной поезд.mp3", "-c:a|libmp3lame|-b:a|320k|-id3v2_version|3|-metadata|title=Ночной поезд|"
                             "-metadata|artist=東京ネオン|-metadata|album=Δέλτα",
      127.0 },
    { "10 Pier.flac", "-c:a|flac", 119.0 },
    { "11 Lantern.ogg", "-c:a|libvorbis|-q:a|9", 120.0 },
    { "12 Undertow.mp3", "-c:a|libmp3lame|-b:a|320k", 122.0 },
    { "13 Shoal.m4a", "-c:a|aac|-b:a|320k", 124.0 },
    { "14 Riptide.wav", "", 126.0 },
    { "15 Dunes.aiff", "-c:a|pcm_s16be", 128.0 },
    { "16 Kelp.flac", "-c:a|flac", 130.0 },
    { "17 Moorings.ogg", "-c:a|libvorbis|-q:a|9", 118.0 },
    { "18 Spray.mp3", "-c:a|libmp3lame|-b:a|320k", 121.0 },
    { "19 Estuary.m4a", "-c:a|aac|-b:a|320k", 123.0 },
    { "20 Landfall.flac", "-c:a|flac", 125.0 },
};

// A kick on every beat over noise hats and a low tone: real-looking beats,
// and content that no codec squeezes under the scanner's smallest track size.
bool writeBeats (const juce::File& file, double seconds, double bpm, int channels, double rate)
{
    const int total = (int) (seconds * rate);
    juce::AudioBuffer<float> audio (channels, total);
    // Seeded from the tempo, so a remade track gets the same noise: 120 bpm seeds with 120000.
    juce::Random noise ((juce::int64) bpm * 1000);
    // The beat is counted in samples: 120 bpm at 44100 Hz gives 22050.
    const double beat = 60.0 / bpm * rate, twoPi = juce::MathConstants<double>::pi * 2;
    for (int i = 0; i < total; ++i)
    {
        // Seconds since the last kick. The quarter-beat offset puts the first kick at three
        // quarters of a beat (sample 16537.5 at 120 bpm), and the hats below fall half a beat away
        // from the kicks. As each has decayed before the other starts, the sum stays under full
        // scale: at most about 0.7 + 0.08 + 0.1 at a kick.
        const double t = std::fmod (i + 0.25 * beat, beat) / rate;
        const double half = std::fmod (i + 0.75 * beat, beat) / rate;
        const double kick = 0.7 * std::exp (-t * 30.0) * std::sin (twoPi * 55.0 * t);
        const double hat = 0.25 * std::exp (-half * 60.0) * (noise.nextDouble() * 2 - 1);
        const double bed = 0.08 * (noise.nextDouble() * 2 - 1) + 0.1 * std::sin (twoPi * bpm * 0.9 * i / rate);
        for (int ch = 0; ch < channels; ++ch)
            audio.setSample (ch, i, (float) (kick + hat + bed));
    }
    return test::writeWav16 (file, audio, rate);
}

// The scanner passes over smaller files (they are sounds, not tracks).
constexpr juce::int64 kScannerSmallest = 2 * 1024 * 1024;

// Goes through the shell, so callers must quote paths and arguments themselves. Only an exit code
// of 0 counts as success.
bool run (const juce::String& command)
{
    return std::system ((command + " >/dev/null 2>&1").toRawUTF8()) == 0;
}
} // namespace

std::string MusicFolder::linked (const std::string& path, const std::string& cachePath)
{
    const juce::File cache (cachePath), stamp = juce::File (cachePath).getChildFile (".made");
    // The stamp names what the cache was made from: a changed list remakes it.
    juce::String recipe;
    for (const auto& t : kTracks)
        recipe << juce::String (juce::CharPointer_UTF8 (t.name)) << juce::String (juce::CharPointer_UTF8 (t.ffmpegArgs))
               << t.bpm << t.channels << t.rate << "\n";
    // A missing stamp reads as an empty text, which differs from the recipe, so the first run
    // makes the cache too.
    if (stamp.loadFileAsString() != recipe)
    {
        // Old files go first: a track renamed in the table would otherwise stay behind and be
        // linked as an extra one.
        cache.deleteRecursively();
        if (auto error = make (cachePath); ! error.empty())
            return error;
        stamp.replaceWithText (recipe, false, false, "\n");
    }
    juce::File (path).createDirectory();
    // The "/." links what the cache holds, not the cache folder itself as a subfolder.
    return run ("cp -al " + juce::String (cachePath + "/.").quoted ('\'') + " " + juce::String (path).quoted ('\''))
               ? std::string()
               : "can't link " + cachePath + " into " + path;
}

int MusicFolder::readableCount()
{
    return (int) std::size (kTracks);
}

std::string MusicFolder::make (const std::string& path, double seconds)
{
    const juce::File folder (path);
    if (! folder.createDirectory())
        return "can't make " + path;
    const auto scratch = folder.getChildFile (".scratch");
    scratch.createDirectory();
    for (const auto& t : kTracks)
    {
        const auto target = folder.getChildFile (juce::CharPointer_UTF8 (t.name));
        // Tracks without arguments are written straight to their place. The others share one
        // scratch WAV, so each must be encoded before the next is written.
        const auto wav = *t.ffmpegArgs == 0 ? target : scratch.getChildFile ("source.wav");
        if (! writeBeats (wav, seconds, t.bpm, t.channels, t.rate))
            return "can't write " + wav.getFullPathName().toStdString();
        if (wav == target)
            continue;
        juce::StringArray args;
        // Splits at the bar alone, with no quote characters, so a title with a space in it stays
        // one argument.
        args.addTokens (juce::CharPointer_UTF8 (t.ffmpegArgs), "|", {});
        juce::String command = "ffmpeg -nostdin -y -loglevel error -i " + wav.getFullPathName().quoted ('\'');
        for (const auto& a : args)
            command << " " << a.quoted ('\'');
        command << " " << target.getFullPathName().quoted ('\'');
        if (! run (command))
            return "ffmpeg failed: " + command.toStdString();
    }
    // A size equal to the limit fails as well. At 320 kbit/s, 90 s come to about 3.6 MB, so a much
    // shorter `seconds` ends here.
    for (const auto& t : kTracks)
        if (folder.getChildFile (juce::CharPointer_UTF8 (t.name)).getSize() <= kScannerSmallest)
            return std::string (t.name) + " came out under the scanner's smallest track size";
    scratch.deleteRecursively();

    // A FLAC cut off at two thirds, its middle overwritten.
    const auto damaged = folder.getChildFile ("21 Wreck.flac");
    juce::MemoryBlock bytes;
    folder.getChildFile ("20 Landfall.flac").loadFileAsData (bytes);
    // With 9,000,000 bytes, 6,000,000 are kept, and every seventh byte from 2,000,000 up to
    // 3,000,000 is overwritten. The start of the file, with the FLAC header, stays as it was.
    bytes.setSize (bytes.getSize() * 2 / 3);
    for (size_t i = bytes.getSize() / 3; i < bytes.getSize() / 2; i += 7)
        static_cast<char*> (bytes.getData())[i] = (char) (i * 31);
    if (! damaged.replaceWithData (bytes.getData(), bytes.getSize()))
        return "can't write the damaged track";
    return {};
}

} // namespace corandel::session
