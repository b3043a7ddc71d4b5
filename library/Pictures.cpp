/*
 * Turns the bytes of a PNG, JPEG or GIF into a JUCE image. decode picks the decoder by the leading
 * bytes, and data of another kind gives a null image. The PNG and JPEG paths read the header
 * first, hold its size against maxPixels before any pixel memory is taken, then let the library
 * write its rows straight into the image.
 */
#include "library/Pictures.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace corandel::pictures
{
namespace
{

juce::Image decodePng (const void* data, std::size_t size, juce::int64 maxPixels)
{
    // libpng's simplified reader recovers from every error itself.
    png_image png {};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory (&png, data, size) == 0)
        return {};
    // Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits and pass the limit.
    if (png.width == 0 || png.height == 0 || (juce::int64) png.width * png.height > maxPixels)
    {
        png_image_free (&png);
        return {};
    }

    // Read before the next assignment, which turns format from what the file holds into what
    // libpng is to deliver.
    const bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    // JUCE's pixels lie in memory as B, G, R (and A) on this little-endian machine.
    png.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
    juce::Image image (alpha ? juce::Image::ARGB : juce::Image::RGB, (int) png.width, (int) png.height, false);
    {
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        // A null background is allowed because alpha is never stripped here: BGR is asked for only
        // when the file has none.
        if (png_image_finish_read (&png, nullptr, pixels.data, pixels.lineStride, nullptr) == 0)
        {
            png_image_free (&png);
            return {};
        }
        if (alpha)   // JUCE keeps alpha premultiplied
            for (int y = 0; y < pixels.height; ++y)
                for (int x = 0; x < pixels.width; ++x)
                    reinterpret_cast<juce::PixelARGB*> (pixels.getPixelPointer (x, y))->premultiply();
    }
    png_image_free (&png);
    return image;
}

// libjpeg's error handler must not return: it jumps back to the set-up point.
struct JpegError
{
    // Must stay the first member: jumpBack casts libjpeg's pointer to it back to the whole
    // JpegError.
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

[[noreturn]] void jumpBack (j_common_ptr info)
{
    std::longjmp (reinterpret_cast<JpegError*> (info->err)->back, 1);
}

void quiet (j_common_ptr) {}

// The steps between a set-up point and a jump hold no C++ objects, so a jump
// skips no destructor.
bool readJpegHeader (jpeg_decompress_struct& info, JpegError& error, const void* data, std::size_t size)
{
    if (setjmp (error.back) != 0)
        return false;
    jpeg_mem_src (&info, static_cast<const unsigned char*> (data), (unsigned long) size);
    if (jpeg_read_header (&info, TRUE) != JPEG_HEADER_OK)
        return false;
    info.out_color_space = JCS_EXT_BGR;
    return true;
}

bool readJpegRows (jpeg_decompress_struct& info, JpegError& error, juce::uint8* pixels, int lineStride)
{
    // Set anew here, since the point set in readJpegHeader died when that function returned.
    if (setjmp (error.back) != 0)
        return false;
    jpeg_start_decompress (&info);
    while (info.output_scanline < info.output_height)
    {
        // libjpeg advances output_scanline itself, so each pass points at the next unwritten row.
        JSAMPROW row = pixels + (std::size_t) info.output_scanline * (std::size_t) lineStride;
        jpeg_read_scanlines (&info, &row, 1);
    }
    jpeg_finish_decompress (&info);
    return true;
}

juce::Image decodeJpeg (const void* data, std::size_t size, juce::int64 maxPixels)
{
    jpeg_decompress_struct info {};
    JpegError error {};
    // jpeg_std_error fills in all the handlers, so our own two go in after it.
    info.err = jpeg_std_error (&error.manager);
    error.manager.error_exit = jumpBack;
    error.manager.output_message = quiet;
    jpeg_create_decompress (&info);

    juce::Image image;
    if (readJpegHeader (info, error, data, size) && info.image_width > 0 && info.image_height > 0
        && (juce::int64) info.image_width * info.image_height <= maxPixels)
    {
        image = juce::Image (juce::Image::RGB, (int) info.image_width, (int) info.image_height, false);
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);
        if (! readJpegRows (info, error, pixels.data, pixels.lineStride))
            image = {};
    }
    // Reached after a failure too, because the jumps land inside the two read functions and those
    // return false.
    jpeg_destroy_decompress (&info);
    return image;
}

} // namespace

juce::Image decode (const void* data, std::size_t size, juce::int64 maxPixels)
{
    const auto* p = static_cast<const juce::uint8*> (data);
    if (size >= 8 && std::memcmp (p, "\x89PNG\r\n\x1a\n", 8) == 0)
        return decodePng (data, size, maxPixels);
    if (size >= 3 && p[0] == 0xff && p[1] == 0xd8 && p[2] == 0xff)
        return decodeJpeg (data, size, maxPixels);
    if (size >= 6 && std::memcmp (p, "GIF8", 4) == 0)
        return decodeGif (data, size, maxPixels);
    return {};
}

} // namespace corandel::pictures
