#include "intake/Decode.h"

#include "intake/BufferPool.h"
#include "intake/DecodeBudget.h"
#include "intake/FfmpegAudioFormat.h"
#include "intake/FileTags.h"
#include "intake/PcmFile.h"
#include "intake/TagText.h"

#include <cmath>

namespace corandel
{
namespace
{

constexpr double kMaxSeconds = 2700.0;
// Above any real recording rate; a header claiming more is lying.
constexpr double kMaxSampleRate = 768000.0;
// A compressed file may hold this many bytes of float audio per byte of
// file (long silences compress very well), and always at least kFloorBytes.
constexpr std::int64_t kMaxExpansion = 512;
constexpr std::int64_t kFloorBytes = 64 * 1024 * 1024;

// The first non-empty trimmed value of the keys, tried in turn, ignoring case.
juce::String tag (const juce::StringPairArray& table, std::initializer_list<const char*> keys)
{
    auto& names = table.getAllKeys();
    auto& values = table.getAllValues();
    for (auto* key : keys)
        for (int i = 0; i < names.size(); ++i)
            if (names[i].equalsIgnoreCase (key))
                if (auto value = values[i].trim(); value.isNotEmpty())
                    return value;
    return {};
}

bool isUncompressed (const juce::AudioFormatReader& reader)
{
    return reader.getFormatName() == "WAV file" || reader.getFormatName() == "AIFF file";
}

// JUCE's WAV and AIFF readers step through whole bytes per frame, divide
// by that count and read at most 5760 bytes at a time: a header claiming
// less than a byte a frame would stop the program, one claiming more than
// 5760 (thousands of channels) would never finish.
bool hasReadableFrames (const juce::AudioFormatReader& reader)
{
    constexpr unsigned kReadBlockBytes = 5760;
    const auto frameBits = reader.numChannels * reader.bitsPerSample;
    return ! isUncompressed (reader) || (frameBits >= 8 && frameBits <= kReadBlockBytes * 8);
}

// How many frames to size the track for, checked before anything is sized
// by the header: a tiny file must not claim gigabytes of audio. An
// uncompressed file is cut to what it holds (a truncated copy still plays);
// a compressed one claiming far more than it could hold is refused (-1).
std::int64_t framesToRead (const juce::AudioFormatReader& reader, std::int64_t fileBytes)
{
    auto frames = reader.lengthInSamples;
    if (isUncompressed (reader))
    {
        auto bytesPerFrame = std::max<std::int64_t> (1, std::int64_t (reader.numChannels) * std::max (1u, reader.bitsPerSample / 8));
        return std::min<std::int64_t> (frames, fileBytes / bytesPerFrame);
    }
    auto floatBytes = frames * 2 * std::int64_t (sizeof (float));
    return floatBytes <= std::max (kFloorBytes, fileBytes * kMaxExpansion) ? frames : -1;
}

void nameTrack (Track& track, const juce::AudioFormatReader& reader)
{
    titleFromFile (track.file, track.artist, track.title);

    auto setIfAny = [] (juce::String& field, const juce::String& value) {
        if (value.isNotEmpty())
            field = value;
    };
    setIfAny (track.title, tag (reader.metadataValues, { "title", "TIT2", "id3title" }));
    setIfAny (track.artist, tag (reader.metadataValues, { "artist", "TPE1", "id3artist" }));

    FileTags tags;
    filetags::read (track.file, tags, false);
    setIfAny (track.title, tags.title.trim());
    setIfAny (track.artist, tags.artist.trim());
}

} // namespace

void registerFormats (juce::AudioFormatManager& formats)
{
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);
    // JUCE's Ogg reader seeks whenever libvorbisfile's position drifts
    // (repeating or skipping blocks), and its MP3 decoder neither trims the
    // encoder delay nor stays inside its arrays: both go through FFmpeg.
    // Their length is counted by decoding; a three-hour mix is known to be
    // too long after 45 minutes of it.
    formats.registerFormat (new FfmpegAudioFormat ({ ".ogg" }, "ogg", kMaxSeconds), false);
    formats.registerFormat (new FfmpegAudioFormat ({ ".mp3" }, "mp3", kMaxSeconds), false);
    formats.registerFormat (new FfmpegAudioFormat ({ ".m4a", ".aac", ".caf" }, "mov,aac,caf", kMaxSeconds), false);
    // Tried only after JUCE's AIFF reader refused the file: the AIFF-C
    // compressions it doesn't know (a-law, u-law, IMA ADPCM, 64-bit float).
    formats.registerFormat (new FfmpegAudioFormat ({ ".aif", ".aiff" }, "aiff", kMaxSeconds), false);
}

juce::AudioFormatManager& threadFormats()
{
    thread_local juce::AudioFormatManager fm;
    thread_local bool ready = false;
    if (! ready)
    {
        registerFormats (fm);
        ready = true;
    }
    return fm;
}

void titleFromFile (const juce::File& file, juce::String& artist, juce::String& title)
{
    auto name = file.getFileNameWithoutExtension();
    auto dash = name.indexOf (" - ");
    if (dash >= 0)
    {
        artist = name.substring (0, dash).trim();
        title = name.substring (dash + 3).trim();
    }
    else
    {
        artist = {};
        title = name;
    }
}

std::unique_ptr<Track> decode (const juce::File& file, juce::AudioFormatManager& formats, juce::String& error)
{
    auto name = file.getFileName();
    std::unique_ptr<juce::AudioFormatReader> reader;
    if (filetags::detail::isRegularFile (file))
        reader.reset (formats.createReaderFor (file));
    if (reader == nullptr)
    {
        error = "can't read " + name;
        return nullptr;
    }

    if (reader->lengthInSamples < 1 || ! (reader->sampleRate > 0))
    {
        error = name + " is empty";
        return nullptr;
    }
    if (reader->sampleRate > kMaxSampleRate || reader->numChannels < 1 || ! hasReadableFrames (*reader))
    {
        error = "can't read " + name;
        return nullptr;
    }
    if (double (reader->lengthInSamples) / reader->sampleRate > kMaxSeconds)
    {
        error = name + " is longer than 45 minutes";
        return nullptr;
    }
    auto frames = framesToRead (*reader, file.getSize());
    if (frames < 0)
    {
        error = "can't read " + name;
        return nullptr;
    }
    if (frames < 1)
    {
        error = name + " is empty";
        return nullptr;
    }

    auto budget = decodebudget::take (std::uint64_t (frames) * 2 * sizeof (float));
    if (! budget)
    {
        error = "can't read " + name;
        return nullptr;
    }

    // A decoder's own allocations can still fail: the file is refused, the
    // thread that asked lives on.
    try
    {
        auto length = int (frames);
        auto track = std::make_unique<Track>();
        track->file = file;
        track->sampleRate = reader->sampleRate;
        track->budget = std::move (*budget);
        const bool zeroed = bufferpool::size (track->audio, length);

        // A mono file fills both channels; channels beyond the second are left
        // out. JUCE's readers leave a sample width they don't know unwritten.
        if (! pcm::read (file, *reader, track->audio))
        {
            if (! zeroed)
                track->audio.clear();
            reader->read (&track->audio, 0, length, 0, true, true);
        }

        nameTrack (*track, *reader);
        return track;
    }
    catch (const std::bad_alloc&)
    {
        error = "can't read " + name;
        return nullptr;
    }
}

} // namespace corandel
