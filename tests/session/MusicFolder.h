#pragma once

#include <string>
#include <vector>

namespace corandel::session
{
// A library folder of short tracks in every format the program reads, made
// for the session: click trains at different tempi written as WAV, then
// encoded by ffmpeg (FLAC, Ogg Vorbis, MP3 with its LAME header, M4A, AIFF),
// one mono, one at 96 kHz, one with non-Latin tags and one damaged file.
struct MusicFolder
{
    // Fills `folder` (made if missing); the error text, empty on success.
    static std::string make (const std::string& folder, double seconds = 90.0);
    // Fills `folder` with hard links to the tracks of `cache` (same file
    // system), making the cache first when it is missing or from an older
    // version of this list. Writes that replace a file leave the cache alone.
    static std::string linked (const std::string& folder, const std::string& cache);
    // How many of the files it makes are readable tracks (the damaged one not).
    static int readableCount();
};

} // namespace corandel::session
