#pragma once

// Cover pictures from outside. JUCE's PNG and JPEG readers, built here on the
// system's libpng and libjpeg, return from those libraries' error handlers,
// which the libraries do not allow: a damaged file then runs on in a broken
// decoder. Its GIF reader indexes outside its buffers on damaged files (both
// found by fuzzing). So PNG and JPEG are decoded here with the libraries' own
// error recovery, and GIF by a reader of our own.

#include <juce_graphics/juce_graphics.h>

#include <cstddef>

namespace corandel::pictures
{

// The PNG, JPEG or GIF in the bytes; an invalid image when they are none of
// them, are damaged, or hold more than `maxPixels` pixels.
juce::Image decode (const void* data, std::size_t size, juce::int64 maxPixels);

// The first frame of a GIF (PicturesGif.cpp), under the same terms.
juce::Image decodeGif (const void* data, std::size_t size, juce::int64 maxPixels);

} // namespace corandel::pictures
