// File information and cover art: the tags the browser shows, cached per
// file beside the analysis cache, and a small square JPEG of the cover.

#include "library/Library.h"
#include "library/LibraryFiles.h"
#include "library/Pictures.h"

#include "intake/ByteReaders.h"
#include "intake/FileTags.h"

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <cstring>

namespace corandel
{
using namespace libfiles;

namespace
{
    constexpr int kInfoVersion = 2;
    constexpr int kArtSide = Library::kArtSide;
    constexpr float kArtQuality = 0.88f;
    // Decoding allocates width x height pixels whatever the byte count, so a
    // picture's declared size is checked before it is decoded.
    constexpr juce::int64 kMaxPicturePixels = 40 * 1000 * 1000;

    using bytes::be16;
    using bytes::be32;

    // Width and height as the picture's header declares them; false when the
    // bytes are no PNG, GIF or JPEG or carry no size.
    bool declaredSize (const juce::MemoryBlock& bytes, juce::int64& width, juce::int64& height)
    {
        const auto* p = static_cast<const juce::uint8*> (bytes.getData());
        const auto size = bytes.getSize();
        if (size >= 24 && std::memcmp (p, "\x89PNG", 4) == 0)
        {
            width = be32 (p + 16);
            height = be32 (p + 20);
            return true;
        }
        if (size >= 10 && std::memcmp (p, "GIF8", 4) == 0)
        {
            width = p[6] | (p[7] << 8);
            height = p[8] | (p[9] << 8);
            return true;
        }
        if (size >= 4 && p[0] == 0xff && p[1] == 0xd8)
        {
            size_t at = 2;
            while (at + 4 <= size)
            {
                if (p[at] != 0xff)
                    return false;
                const int marker = p[at + 1];
                if (marker == 0xff)                      { ++at; continue; }
                if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
                {
                    at += 2;
                    continue;
                }
                const int length = be16 (p + at + 2);
                const bool frame = marker >= 0xc0 && marker <= 0xcf
                                   && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
                if (frame)
                {
                    if (at + 9 > size)
                        return false;
                    height = be16 (p + at + 5);
                    width = be16 (p + at + 7);
                    return true;
                }
                if (length < 2)
                    return false;
                at += 2 + (size_t) length;
            }
        }
        return false;
    }

    // A picture whose header declares a size we would decode. Each side is
    // bounded first: two 32-bit sides overflow their product.
    bool plausiblePicture (const juce::MemoryBlock& bytes)
    {
        juce::int64 width = 0, height = 0;
        return bytes.getSize() > 4 && declaredSize (bytes, width, height) && width > 0 && height > 0
               && width <= kMaxPicturePixels && height <= kMaxPicturePixels && width * height <= kMaxPicturePixels;
    }

    juce::Image decodePicture (const juce::MemoryBlock& bytes)
    {
        if (! plausiblePicture (bytes))
            return {};
        return pictures::decode (bytes.getData(), bytes.getSize(), kMaxPicturePixels);
    }

    juce::Image squareCover (const juce::Image& image)
    {
        const int side = juce::jmin (image.getWidth(), image.getHeight());
        auto square = image.getClippedImage ({ (image.getWidth() - side) / 2,
                                               (image.getHeight() - side) / 2, side, side });
        if (side > kArtSide)
            return square.rescaled (kArtSide, kArtSide, juce::Graphics::highResamplingQuality);
        return square.createCopy();
    }

    // Writes the cover art file; true when it was written.
    bool writeArt (const juce::File& audio, const juce::MemoryBlock& picture)
    {
        const auto image = decodePicture (picture);
        if (! image.isValid())
            return false;
        const auto cover = squareCover (image);
        // Through a temporary file: a view may be reading the old cover.
        return replaceWhole (Library::artFile (audio), [&] (juce::OutputStream& out)
        {
            juce::JPEGImageFormat jpeg;
            jpeg.setQuality (kArtQuality);
            return jpeg.writeImageToStream (cover, out);
        }, Durability::cache);
    }

    // "v" as JUCE reads a var as an integer (numbers truncated, text parsed).
    bool isCurrent (const juce::var& info)
    {
        if (info.getDynamicObject() == nullptr)
            return false;
        const auto v = info.getProperty ("v", {});
        if (v.isDouble())   // truncated here: out of range, the cast would be undefined
            return std::isfinite ((double) v) && std::trunc ((double) v) == kInfoVersion;
        return (int) v == kInfoVersion;
    }

    // Information rebuilt from the file's tags, written now, or with `later`
    // left to write it; until then the row claims no cover (a plausible
    // header may still hold garbage), and the write says whether it made one.
    juce::var rebuildInfo (const juce::File& file, Library::InfoWrites* later)
    {
        FileTags fileTags;
        filetags::read (file, fileTags, true);

        auto* object = new juce::DynamicObject();
        object->setProperty ("v", kInfoVersion);
        object->setProperty ("title", fileTags.title);
        object->setProperty ("artist", fileTags.artist);
        object->setProperty ("album", fileTags.album);
        object->setProperty ("year", fileTags.year);
        object->setProperty ("label", fileTags.label);
        object->setProperty ("genre", fileTags.genre);
        if (later != nullptr)
        {
            object->setProperty ("art", false);
            const juce::var shown (object);
            auto written = shown.clone();
            later->push_back ({ file, [file, info = written, art = std::move (fileTags.art)]
            {
                const bool covered = writeArt (file, art);
                info.getDynamicObject()->setProperty ("art", covered);
                replaceWithJson (cacheInfo (file), info, Durability::cache);
                return covered;
            } });
            return shown;
        }

        object->setProperty ("art", writeArt (file, fileTags.art));

        juce::var info (object);
        replaceWithJson (cacheInfo (file), info, Durability::cache);
        return info;
    }
}

juce::File Library::artFile (const juce::File& file)
{
    return cacheFolder().getChildFile (cacheKey (file) + ".art.jpg");
}

void Library::readFileInfo (const juce::File& file, Entry& entry)
{
    readFileInfo (file, entry, nullptr);
}

void Library::readFileInfo (const juce::File& file, Entry& entry, InfoWrites* later)
{
    auto info = parseJson (readText (cacheInfo (file), kMaxCacheJson));
    if (! isCurrent (info))
        info = rebuildInfo (file, later);

    const auto title = info.getProperty ("title", {}).toString();
    const auto artist = info.getProperty ("artist", {}).toString();
    if (title.isNotEmpty())
        entry.title = title;
    if (artist.isNotEmpty())
        entry.artist = artist;
    entry.album = info.getProperty ("album", {}).toString();
    entry.year = info.getProperty ("year", {}).toString();
    entry.label = info.getProperty ("label", {}).toString();
    entry.genre = info.getProperty ("genre", {}).toString();
    entry.hasArt = (bool) info.getProperty ("art", false);
}

} // namespace corandel
