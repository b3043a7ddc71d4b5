/*
 * Reads an audio file's tags by looking at its first 12 bytes and handing the open stream to the
 * reader for the container they reveal. Readers run in sequence over the same FileTags, so an ID3
 * tag in front of FLAC data takes precedence and the FLAC blocks fill the gaps. An image lying
 * beside the file is tried last, and only when one was asked for and none was found inside.
 */
#include "intake/TagText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corandel::filetags
{
namespace
{

constexpr const char* kCoverNames[] = { "cover", "folder", "front", "artwork", "album",
                                        "Cover", "Folder", "Front", "Artwork", "AlbumArtSmall" };
constexpr const char* kCoverExtensions[] = { ".jpg", ".jpeg", ".png", ".JPG", ".PNG" };
constexpr std::int64_t kMaxCoverSize = 16777215;

// Only missing lets the search go on; taken and refused both end it, so an oversized cover.jpg is
// not replaced by folder.jpg.
enum class Cover { missing, taken, refused };

// Opens without blocking and checks the opened file itself, so a FIFO or
// device (or a link to one) swapped in under the name is never read from.
Cover readCover (const juce::File& candidate, juce::MemoryBlock& art)
{
    int fd = ::open (candidate.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Cover::missing;

    struct stat info {};
    auto result = Cover::missing;
    if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode))
    {
        result = Cover::refused;
        if (info.st_size <= kMaxCoverSize)
        {
            juce::MemoryBlock bytes ((size_t) info.st_size);
            size_t got = 0;
            // A read may return fewer bytes than asked for, so it repeats; if the file ends early,
            // setSize trims the block to what arrived.
            while (got < bytes.getSize())
            {
                auto n = ::read (fd, static_cast<char*> (bytes.getData()) + got, bytes.getSize() - got);
                if (n <= 0)
                    break;
                got += (size_t) n;
            }
            bytes.setSize (got);
            art = std::move (bytes);
            result = Cover::taken;
        }
    }
    ::close (fd);
    return result;
}

void coverBeside (const juce::File& file, juce::MemoryBlock& art)
{
    auto folder = file.getParentDirectory();
    for (auto* name : kCoverNames)
        for (auto* extension : kCoverExtensions)
            if (readCover (folder.getChildFile (juce::String (name) + extension), art) != Cover::missing)
                return;
}

} // namespace

void read (const juce::File& file, FileTags& tags, bool art)
{
    if (! detail::isRegularFile (file))
        return;

    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return;

    std::uint8_t head[12];
    if (stream.read (head, 12) != 12)
        return;

    if (memcmp (head, "ID3", 3) == 0)
    {
        detail::id3At (stream, 0, stream.getTotalLength(), tags, art);
        // Skips the 10-byte header plus the declared size, whether or not id3At accepted the tag:
        // size bytes 00 00 02 01 mean 257, so FLAC is looked for at 267.
        if (stream.setPosition (10 + std::int64_t (detail::syncsafe (head + 6))))
            fromFlac (stream, tags, art);
    }
    else if (memcmp (head, "fLaC", 4) == 0)
    {
        stream.setPosition (0);
        fromFlac (stream, tags, art);
    }
    else if (memcmp (head + 4, "ftyp", 4) == 0)
    {
        fromMp4 (stream, tags, art);
    }
    else if (memcmp (head, "RIFF", 4) == 0 || memcmp (head, "FORM", 4) == 0)
    {
        detail::fromChunks (stream, file.getSize(), head[0] == 'F', tags, art);
    }

    if (art && tags.art.isEmpty())
        coverBeside (file, tags.art);
}

} // namespace corandel::filetags
