#pragma once

// Shared by the fuzz targets that reach readers through files: a home of the
// process's own (so the library, cache and settings folders are scratch
// folders) and a way to cut one input into several files.

#include "intake/Utf8.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdlib>

#include <unistd.h>

namespace corandel::fuzz
{

// Points HOME and XDG_CONFIG_HOME at a fresh folder, once per process, before
// anything asks JUCE for the application-data folder.
inline juce::File home()
{
    static const juce::File folder = [] {
        auto f = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("corandel-fuzz-" + juce::String (getpid()));
        f.deleteRecursively();
        f.getChildFile (".config").createDirectory();
        ::setenv ("HOME", f.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", f.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        return f;
    }();
    return folder;
}

// A scratch folder under home(), emptied for every input.
inline juce::File freshFolder (const char* name)
{
    auto folder = home().getChildFile (name);
    folder.deleteRecursively();
    folder.createDirectory();
    return folder;
}

// Reads the input as consecutive parts: each part is a two-byte little-endian
// length and that many bytes (cut at the end); the last part takes the rest.
struct Parts
{
    const std::uint8_t* p;
    size_t left;

    juce::MemoryBlock next (bool last = false)
    {
        size_t n = left;
        if (! last)
        {
            if (left < 2)
                return {};
            n = std::min<size_t> (size_t (p[0]) | (size_t (p[1]) << 8), left - 2);
            p += 2;
            left -= 2;
        }
        juce::MemoryBlock block (p, n);
        p += n;
        left -= n;
        return block;
    }
};

inline juce::String text (const void* data, size_t size) { return utf8::decodeFile (data, size); }

} // namespace corandel::fuzz
