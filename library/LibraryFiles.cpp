#include "library/LibraryFiles.h"

#include "library/Library.h"
#include "library/importers/ImportDetail.h"
#include "intake/Utf8.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace corandel::libfiles
{
namespace
{
    // Another thread (the tags writer) may be making the same folders at
    // the same time, and JUCE gives up on a folder whose parent the other
    // thread made first; a second try finds the parents there.
    bool makeFolder (const juce::File& folder)
    {
        for (int attempt = 0; attempt < 3 && ! folder.isDirectory(); ++attempt)
            folder.createDirectory();
        return folder.isDirectory();
    }

    juce::String timeStamp()
    {
        return juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S");
    }
}

juce::String cacheKey (const juce::File& file)
{
    juce::String size ("0"), time ("0");
    if (file.getFullPathName().isNotEmpty() && file.exists())
    {
        size = juce::String (file.getSize());
        time = juce::String (file.getLastModificationTime().toMilliseconds());
    }
    const auto text = file.getFullPathName() + "|" + size + "|" + time;
    return juce::String::toHexString (text.hashCode64());
}

juce::File cacheJson (const juce::File& file)  { return Library::cacheFolder().getChildFile (cacheKey (file) + ".json"); }
juce::File cacheWave (const juce::File& file)  { return Library::cacheFolder().getChildFile (cacheKey (file) + ".wave"); }
juce::File cacheInfo (const juce::File& file)  { return Library::cacheFolder().getChildFile (cacheKey (file) + ".info"); }

bool replaceWhole (const juce::File& target, const std::function<bool (juce::OutputStream&)>& write,
                  Durability durability)
{
    if (target.getFullPathName().isEmpty() || target.isDirectory())
        return false;
    if (! makeFolder (target.getParentDirectory()))
        return false;

    juce::MemoryOutputStream bytes;
    if (! write (bytes))
        return false;

    // A hidden, uniquely named sibling, so the rename stays on one file system.
    auto pattern = target.getSiblingFile ("." + target.getFileName() + ".XXXXXX").getFullPathName().toStdString();
    const int fd = ::mkstemp (pattern.data());
    if (fd < 0)
        return false;

    bool written = true;
    const auto* data = static_cast<const char*> (bytes.getData());
    size_t left = bytes.getDataSize();
    while (written && left > 0)
    {
        const auto n = ::write (fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        if (written)
        {
            data += n;
            left -= (size_t) n;
        }
    }
    if (written && durability == Durability::synced)
        written = ::fsync (fd) == 0;
    written = (::close (fd) == 0) && written;
    written = written && ::chmod (pattern.c_str(), 0644) == 0
              && ::rename (pattern.c_str(), target.getFullPathName().toRawUTF8()) == 0;
    if (! written)
        ::unlink (pattern.c_str());
    return written;
}

bool replaceWithBytes (const juce::File& target, const void* data, size_t size, Durability durability)
{
    return replaceWhole (target, [&] (juce::OutputStream& out)
    {
        return size == 0 || out.write (data, size);
    }, durability);
}

bool replaceWithJson (const juce::File& target, const juce::var& value, Durability durability)
{
    const auto text = juce::JSON::toString (value, false);
    return replaceWhole (target, [&] (juce::OutputStream& out)
    {
        // JUCE's writer puts its newLine (CR LF) between lines and escapes
        // line breaks inside strings, so the text goes out as it is.
        return out.writeText (text, false, false, nullptr);
    }, durability);
}

juce::String readText (const juce::File& file, juce::int64 limit)
{
    if (! file.existsAsFile() || file.getSize() > limit)
        return {};
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};
    juce::MemoryBlock bytes;
    in.readIntoMemoryBlock (bytes, limit);
    // A byte-order mark is honoured as JUCE's text reading does: an editor
    // may have saved the file with one.
    return utf8::decodeFile (bytes.getData(), bytes.getSize());
}

juce::var parseJson (const juce::String& text)
{
    const auto parsed = json::parse (text, kJsonLimits);
    return parsed.ok() ? parsed.value.toVar() : juce::var();
}

json::Value readJsonLenient (const juce::File& file, juce::int64 limit, bool& intact)
{
    intact = false;
    if (! file.existsAsFile() || file.getSize() > limit)
        return {};
    juce::MemoryBlock bytes;
    {
        juce::FileInputStream in (file);
        if (! in.openedOk())
            return {};
        in.readIntoMemoryBlock (bytes, limit);
    }
    const auto* data = static_cast<const char*> (bytes.getData());
    auto size = bytes.getSize();
    const bool utf16 = size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (data)
                                     || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (data));
    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (data))
    {
        data += 3;
        size -= 3;
    }

    // The reader checks the UTF-8 itself; a UTF-16 file, or one with bytes
    // that are no UTF-8, goes the long way, as text with those bytes repaired.
    auto parsed = json::parse (data, size, kJsonLimits);
    if (utf16 || parsed.illFormedText)
        parsed = json::parse (utf8::decodeFile (bytes.getData(), bytes.getSize()), kJsonLimits);
    intact = parsed.ok();
    return std::move (parsed.value);
}

void keepDamagedCopy (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() == 0)
        return;
    auto copy = file.getSiblingFile (file.getFileName() + ".damaged-" + timeStamp());
    copy = copy.getNonexistentSibling (false);
    file.copyFileTo (copy);
}

std::mutex& cacheLockFor (const juce::File& file)
{
    static std::array<std::mutex, 64> locks;
    const auto hash = (juce::uint64) file.getFullPathName().hashCode64();
    return locks[(size_t) (hash % locks.size())];
}

bool sameMemory (const TrackMemory& a, const TrackMemory& b)
{
    if (a.cue != b.cue)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.hot[i] != b.hot[i])
            return false;
    return true;
}

TrackMemory memoryFromVar (const juce::var& value)
{
    TrackMemory memory;
    if (! value.isObject())
        return memory;
    // Positions past a day are damage, as the importers rule (-1: none).
    const auto cue = (double) value.getProperty ("cue", 0.0);
    memory.cue = std::isfinite (cue) && std::abs (cue) <= importer::detail::kMaxSeconds ? cue : 0.0;
    if (const auto* hot = value.getProperty ("hot", {}).getArray())
        for (int i = 0; i < juce::jmin (8, hot->size()); ++i)
            memory.hot[i] = importer::detail::sanePosition ((double) hot->getReference (i));
    return memory;
}

std::optional<TrackMemory> storedMemory (const juce::File& file)
{
    const auto root = parseJson (readText (cacheJson (file), kMaxCacheJson));
    if (! root.isObject())
        return std::nullopt;
    return memoryFromVar (root.getProperty ("memory", {}));
}

} // namespace corandel::libfiles
