/*
 * Reads learned bindings from disk and turns bindings back into the JSON array that such a file
 * holds. A path is first checked to be a regular file, then read up to a byte limit, decoded and
 * parsed, and each element is converted separately so that one bad entry does not cost the others.
 * The result code tells a missing file from a damaged one, and a damaged file may still deliver
 * bindings.
 */
#include "control/LearnedFiles.h"
#include "intake/Utf8.h"

#include "library/LibraryFiles.h"

#include <sys/stat.h>

namespace corandel
{
namespace
{

bool isRegularFile (const juce::File& file, juce::int64& size)
{
    struct stat info {};
    // stat follows links and does not open the file, so a pipe cannot block here. `size` is
    // written only on success.
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return false;
    size = (juce::int64) info.st_size;
    return true;
}

juce::String keyTypeName (int type)
{
    switch (type)
    {
        case MidiKey::note:      return "note";
        case MidiKey::pitchbend: return "pitchbend";
        // Whatever is neither note nor pitch bend is written as "cc", so a 14-bit key reads back
        // as a plain CC on its MSB number.
        default:                 return "cc";
    }
}

juce::String encodingName (int encoding)
{
    switch (encoding)
    {
        case Binding::relative2c:      return "relative_2c";
        case Binding::relative64:      return "relative_64";
        case Binding::relativeSignbit: return "relative_signbit";
        default:                       return "absolute";
    }
}

// Only what a learned control needs: label, mode, shift, LED and position
// belong to map controls.
juce::var bindingToVar (const Binding& b)
{
    // The raw objects are reference counted; wrapping each in a juce::var below takes over
    // ownership.
    auto* midi = new juce::DynamicObject();
    midi->setProperty ("type", keyTypeName (b.midi.type));
    midi->setProperty ("channel", b.midi.channel);
    midi->setProperty ("number", b.midi.number);
    midi->setProperty ("encoding", encodingName (b.encoding));

    auto* object = new juce::DynamicObject();
    object->setProperty ("action", b.action);
    object->setProperty ("deck", b.deck);
    if (b.padMode.isNotEmpty())
        object->setProperty ("pad_mode", b.padMode);
    object->setProperty ("midi", juce::var (midi));
    return juce::var (object);
}

bool bindingFromVar (const juce::var& element, Binding& b)
{
    b = Binding();
    b.action = textField (element, "action");
    b.deck = intField (element, "deck", 0);
    b.padMode = textField (element, "pad_mode");

    // An element that is not an object yields a void "midi", which readKey rejects, so stray
    // numbers or text in the array count as unreadable bindings.
    const auto midi = element.getProperty ("midi", {});
    if (! readKey (midi, b.midi))
        return false;
    b.encoding = encodingFromString (textField (midi, "encoding"));
    return true;
}

} // namespace

juce::String safeName (const juce::String& text)
{
    // "My Port 2" becomes "my-port-2".
    return juce::File::createLegalFileName (text).replaceCharacter (' ', '-').toLowerCase();
}

bool readBoundedText (const juce::File& file, juce::int64 limit, juce::String& text)
{
    juce::int64 size = 0;
    if (! isRegularFile (file, size) || size > limit)
        return false;

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return false;

    // The file may have grown since it was measured.
    juce::MemoryBlock bytes;
    // Asking for one byte beyond the limit is what reveals growth: a read that stopped at the
    // limit would look like a complete file.
    in.readIntoMemoryBlock (bytes, (ssize_t) limit + 1);
    if ((juce::int64) bytes.getSize() > limit)
        return false;

    // As any text file is read (an editor's byte-order mark honoured), with
    // ill-formed UTF-8 replaced: JUCE trusts its strings to be well-formed.
    text = utf8::decodeFile (bytes.getData(), bytes.getSize());
    return true;
}

namespace learnedfile
{

Read read (const juce::File& file, std::vector<Binding>& bindings)
{
    bindings.clear();

    juce::int64 size = 0;
    // Tested separately from the bounded read, whose plain false could not tell a missing file or
    // a folder from damage.
    if (! isRegularFile (file, size))
        return file.exists() ? Read::notAFile : Read::missing;

    juce::String text;
    if (! readBoundedText (file, kMaxBytes, text))
        return Read::damaged;

    const auto json = libfiles::parseJson (text);
    const auto* elements = json.getArray();
    if (elements == nullptr)
        return Read::damaged;

    // A bad element clears this flag but reading goes on, so `damaged` can come with every
    // readable binding. A valid binding beyond the 4096th ends the read, with the first 4096 kept.
    bool whole = true;
    for (const auto& element : *elements)
    {
        Binding b;
        if (! bindingFromVar (element, b))
            whole = false;
        else if ((int) bindings.size() == kMaxBindings)
            return Read::damaged;
        else
            bindings.push_back (std::move (b));
    }
    return whole ? Read::intact : Read::damaged;
}

// No count limit applies here: a list longer than kMaxBindings is converted in full, but read
// would report it as damaged. An empty list gives an empty array, which counts as intact.
juce::var toVar (const std::vector<Binding>& bindings)
{
    juce::Array<juce::var> elements;
    elements.ensureStorageAllocated ((int) bindings.size());
    for (const auto& b : bindings)
        elements.add (bindingToVar (b));
    return juce::var (elements);
}

} // namespace learnedfile
} // namespace corandel
