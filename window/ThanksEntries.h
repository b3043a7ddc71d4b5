#pragma once

namespace tarn::thanks
{
// One row of the credits: kind 0 a section heading, 1 a name (its note the
// hover line), 3 a closing line, 4 an opening line with its note.
struct Entry
{
    int kind;
    const char* text;
    const char* note;
};

// The free software the program links and the fonts it embeds, each with
// its role and licence. Keep it in step with the build: a test compares it
// with the libraries linked and the fonts embedded.
inline constexpr Entry entries[] = {
    { 4, "Made with free software", "VARGENTO runs on the free software and free fonts below. Point at a name for its part and its licence." },
    { 0, "LIBRARIES", nullptr },
    { 1, "JUCE", "the application framework: windows, drawing, audio and MIDI devices, audio files. GPL 3 (its core, events and audio modules ISC)" },
    { 1, "Rubber Band", "key lock: changes the tempo and keeps the key. GPL 2 or later" },
    { 1, "FFmpeg", "reads M4A, AAC, CAF, Ogg and MP3 files (libavformat, libavcodec, libswresample, libavutil). GPL 2 or later as Debian builds it (LGPL 2.1 or later)" },
    { 1, "FFTW", "the fast Fourier transform under JUCE's FFT (fftw3f). GPL 2 or later" },
    { 1, "Expat", "reads the collection files of other DJ programs (libexpat). MIT licence" },
    { 1, "FLAC", "reads FLAC files (libFLAC). BSD-style Xiph.Org licence" },
    { 1, "Ogg and Vorbis", "the Ogg container and the Vorbis codec (libogg, libvorbis). BSD-style Xiph.Org licence" },
    { 1, "libjpeg-turbo", "reads and writes JPEG cover art. IJG licence and BSD-style licence" },
    { 1, "libpng", "reads and writes PNG images. libpng licence" },
    { 1, "zlib", "the compression inside PNG images. zlib licence" },
    { 1, "FreeType", "draws the letters of every font on the screen. FreeType Licence (BSD-style) or GPL 2" },
    { 1, "Fontconfig", "finds a system font for letters the embedded fonts lack (libfontconfig). MIT-style Fontconfig licence" },
    { 1, "ALSA", "the sound card and the MIDI ports on Linux (alsa-lib). LGPL 2.1 or later" },
    { 0, "FONTS", nullptr },
    { 1, "Saira Condensed", "the text face (SemiBold), by The Saira Project Authors. SIL Open Font License 1.1" },
    { 1, "Syncopate", "the sign face (Bold). Apache License 2.0" },
    { 3, "Thank you to everyone who shares their work", "Every licence text comes with its project's source and its Debian package." },
};
} // namespace tarn::thanks
