/*
 * Decides whether the settings file can be handed to JUCE's parser, and moves it aside if not. The
 * checks run from cheap to costly: file type and size, then encoding, then the XML itself. Values
 * inside the settings that are XML themselves pass through the same XML check when they are read.
 */
#include "app/SettingsCheck.h"

#include "intake/Utf8.h"
#include "library/SafeXml.h"

#include <sys/stat.h>

namespace corandel
{
namespace
{

bool readable (const juce::File& file)
{
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode)
        || info.st_size > kMaxSettingsBytes)
        return false;

    juce::MemoryBlock bytes;
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return true;   // unreadable, not damaged: JUCE will find nothing either
    // Asks for one byte more than the limit, so a file that grew after the stat call is still
    // noticed.
    in.readIntoMemoryBlock (bytes, (ssize_t) kMaxSettingsBytes + 1);
    if ((juce::int64) bytes.getSize() > kMaxSettingsBytes)
        return false;

    const auto* data = static_cast<const char*> (bytes.getData());
    auto size = bytes.getSize();
    // Text with a UTF-16 mark is not UTF-8, so it skips the strict check and goes straight to
    // decodeFile.
    const bool utf16 = size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (data)
                                     || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (data));
    if (! utf16)
    {
        // A UTF-8 byte order mark takes three bytes and is left out of the check.
        const std::size_t start = size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (data) ? 3 : 0;
        if (! utf8::isValid (data + start, size - start))
            return false;
    }
    juce::String refusal;
    return safexml::accepts (utf8::decodeFile (data, size), refusal);
}

} // namespace

juce::String setAsideDamagedSettings (juce::File& file)
{
    // A missing file is no damage: it is simply a first start.
    if (! file.exists() || file.isDirectory() || readable (file))
        return {};
    // Two files set aside within the same second still get different names, so the earlier one is
    // not overwritten.
    const auto aside = file.getSiblingFile (file.getFileName() + ".damaged-"
                                            + juce::Time::getCurrentTime().formatted ("%Y%m%d-%H%M%S"))
                           .getNonexistentSibling (false);
    if (! file.moveFileTo (aside))
    {
        file = juce::File();
        return "THE SETTINGS FILE IS DAMAGED AND COULD NOT BE MOVED ASIDE: SETTINGS WILL NOT BE SAVED";
    }
    return "THE SETTINGS FILE WAS DAMAGED: STARTED WITH THE DEFAULTS (KEPT AS " + aside.getFileName().toUpperCase() + ")";
}

std::unique_ptr<juce::XmlElement> parseSettingsXml (const juce::String& text)
{
    // The reason for a refusal is dropped here; the caller sees only null.
    juce::String refusal;
    return safexml::parse (text, refusal);
}

} // namespace corandel
