#pragma once

#include "library/Folders.h"
#include "library/Library.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <filesystem>
#include <functional>

namespace juce
{
// The Linux message loop's own pump: delivers queued callAsync messages
// without a modal loop (JUCE itself is built without modal loops).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace corandel::test
{

inline void deliverQueuedMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

// A fresh application-support folder for one test, so nothing touches the
// user's real one; removed afterwards.
struct TempSupport
{
    TempSupport()
    {
        root = juce::File::createTempFile ("corandel-library");
        root.createDirectory();
        setAppSupportFolder (root.getChildFile ("support"));
        music = root.getChildFile ("music");
        music.createDirectory();
    }

    // The override stays on the removed folder: a worker that ends late
    // must never fall back to the user's real folder.
    ~TempSupport()
    {
        root.deleteRecursively (false);
    }

    juce::File root;
    juce::File music;
};

// Points the home folder (and with it Music, Desktop, Downloads and
// Documents) at `folder` for one test.
struct ScopedHome
{
    explicit ScopedHome (const juce::File& home) : folder (home)
    {
        if (const char* old = std::getenv ("HOME"))
            before = old;
        folder.createDirectory();
        ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
    }
    ~ScopedHome() { ::setenv ("HOME", before.c_str(), 1); }

    juce::File folder;
    std::string before;
};

// Runs the message loop until `done` or the time is up; true when done.
inline bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 20000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        deliverQueuedMessages();
        juce::Thread::sleep (2);
    }
    return true;
}

inline void pumpFor (int ms)
{
    pumpUntil ([] { return false; }, ms);
}

// A stereo 16-bit WAV with a kick-like thump on every beat.
inline void writeBeatWav (const juce::File& file, double seconds, double bpm = 120.0, double rate = 44100.0)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    const int samples = (int) (seconds * rate);
    juce::AudioBuffer<float> audio (2, samples);
    audio.clear();
    const int beat = (int) (rate * 60.0 / bpm);
    for (int start = (int) (0.25 * rate); start < samples; start += beat)
        for (int i = 0; i < (int) (0.08 * rate) && start + i < samples; ++i)
        {
            const float env = std::exp (-(float) i / (float) (0.02 * rate));
            const float v = 0.8f * env * std::sin (2.0f * juce::MathConstants<float>::pi * 60.0f * (float) i / (float) rate);
            audio.setSample (0, start + i, v);
            audio.setSample (1, start + i, v);
        }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 16, {}, 0));
    ASSERT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (audio, 0, samples);
}

// A file of the given size that takes no disk space.
inline void makeSparse (const juce::File& file, juce::int64 size)
{
    file.getParentDirectory().createDirectory();
    file.create();
    std::filesystem::resize_file (file.getFullPathName().toStdString(), (std::uintmax_t) size);
}

constexpr juce::int64 kTrackBytes = 2 * 1024 * 1024;

} // namespace corandel::test
