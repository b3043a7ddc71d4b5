#include "library/importers/XmlStream.h"

#include "intake/Utf8.h"
#include "library/importers/ImportDetail.h"
#include "library/importers/XmlRelay.h"
#include "library/SafeXml.h"

#include <expat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <unordered_set>
#include <vector>

namespace corandel::importer::detail
{
namespace
{

constexpr std::size_t kPieceBytes = 1 << 20;
// expat 2.5 parses a token that spans several pieces again from its start
// with each piece; pieces that double while no element ends keep a huge
// attribute linear.
constexpr std::size_t kLargestPiece = 64 << 20;

const char* const kDeepNesting = "the file nests its elements too deeply to be read";
const char* const kManyNames = "the file uses too many different attribute names to be a collection";

// One document's reading: expat's callbacks, the refusals and the visitor.
class Reader
{
public:
    Reader (const char* rootName, XmlVisitor& v) : root (rootName), visitor (v)
    {
        // The bytes given are UTF-8 whatever the declaration claims: files
        // are repaired into it, and text is held in it.
        parser = XML_ParserCreate ("UTF-8");
        XML_SetUserData (parser, this);
        XML_SetElementHandler (parser, &Reader::started, &Reader::ended);
        XML_SetProcessingInstructionHandler (parser, &Reader::instruction);
        XML_SetStartDoctypeDeclHandler (parser, &Reader::doctype);
        XML_SetParamEntityParsing (parser, XML_PARAM_ENTITY_PARSING_NEVER);
    }
    ~Reader() { XML_ParserFree (parser); }

    // Parses the next piece; false once the reading has ended.
    bool feed (const char* data, std::size_t size, bool last)
    {
        events = 0;
        return parsed (XML_Parse (parser, data, (int) size, last ? XML_TRUE : XML_FALSE), last);
    }

    // expat's own room for the next `size` bytes, so that a file's piece
    // is read into it rather than copied there; null when there is none.
    char* room (std::size_t size) { return static_cast<char*> (XML_GetBuffer (parser, (int) size)); }

    // Parses the first `size` bytes put into room(); false once the
    // reading has ended.
    bool feedRoom (std::size_t size, bool last)
    {
        events = 0;
        return parsed (XML_ParseBuffer (parser, (int) size, last ? XML_TRUE : XML_FALSE), last);
    }

    // Whether the last piece moved the reading on by a whole element.
    bool progressed() const { return events > 0; }

    XmlRead outcome() const
    {
        if (! halted && ! rootSeen)
            return { XmlRead::otherKind, {} };
        return result;
    }

private:
    XML_Parser parser;
    const char* const root;
    XmlVisitor& visitor;
    int depth = 0;
    int events = 0;
    bool rootSeen = false;
    bool halted = false;
    XmlRead result;
    // Distinct attribute names, counted as safexml counts them.
    std::deque<std::string> nameStore;
    std::unordered_set<std::string_view> names;
    std::array<std::pair<const char*, std::string_view>, 64> recentNames {};

    bool parsed (XML_Status status, bool last)
    {
        if (status != XML_STATUS_OK)
        {
            if (! halted)
                halt (rootSeen ? XmlRead::refused : XmlRead::otherKind, damaged());
            return false;
        }
        return ! last;
    }

    juce::String damaged() const
    {
        return "the file is cut off or damaged (line " + juce::String ((juce::int64) XML_GetCurrentLineNumber (parser)) + ")";
    }

    void halt (XmlRead::Outcome outcome, const juce::String& refusal)
    {
        if (halted)
            return;
        halted = true;
        result = { outcome, refusal };
        XML_StopParser (parser, XML_FALSE);
    }

    bool countNames (const char** attributes)
    {
        for (auto** a = attributes; *a != nullptr; a += 2)
        {
            // expat hands out each attribute name from a pool of its own, so
            // the same pointer with the same text is a name counted already.
            auto& recent = recentNames[(reinterpret_cast<std::uintptr_t> (*a) >> 3) % recentNames.size()];
            if (recent.first == *a && recent.second == *a)
                continue;
            const std::string_view name (*a);
            if (names.count (name) != 0)
            {
                recent = { *a, *names.find (name) };
                continue;
            }
            if ((int) names.size() >= safexml::kMaxAttributeNames)
                return false;
            names.insert (nameStore.emplace_back (name));
            recent = { *a, nameStore.back() };
        }
        return true;
    }

    void start (const char* name, const char** attributes)
    {
        if (halted)
            return;
        ++events;
        if (! countNames (attributes))
            return halt (XmlRead::refused, kManyNames);
        if (++depth > safexml::kMaxDepth)
            return halt (XmlRead::refused, kDeepNesting);
        if (depth == 1)
        {
            if (! juce::String (juce::CharPointer_UTF8 (name)).equalsIgnoreCase (root))
                return halt (XmlRead::otherKind, {});
            rootSeen = true;
        }
        visitor.start (name, depth, XmlAttributes (attributes));
    }

    void end (const char* name)
    {
        if (halted)
            return;
        ++events;
        if (! visitor.end (name, depth--))
            halt (XmlRead::stopped, {});
    }

    static void XMLCALL started (void* self, const XML_Char* name, const XML_Char** attributes)
    {
        static_cast<Reader*> (self)->start (name, attributes);
    }
    static void XMLCALL ended (void* self, const XML_Char* name)
    {
        static_cast<Reader*> (self)->end (name);
    }
    // A processing instruction is fine only in the prolog (the declaration
    // and the like); no collection puts one inside.
    static void XMLCALL instruction (void* self, const XML_Char*, const XML_Char*)
    {
        auto* reader = static_cast<Reader*> (self);
        if (reader->rootSeen)
            reader->halt (XmlRead::otherKind, {});
    }
    // Entities declared in a DOCTYPE expand without bound (and may name
    // outside files): a collection never has one.
    static void XMLCALL doctype (void* self, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        static_cast<Reader*> (self)->halt (XmlRead::otherKind, {});
    }
};

// Feeds bytes read from a file in order, each ill-formed UTF-8 sequence
// made U+FFFD as utf8::decode does (a sequence cut by a piece's end waits
// for the next piece).
class Utf8Pieces
{
public:
    explicit Utf8Pieces (Reader& r) : reader (r) {}

    // A piece read into the reader's room, the bytes left before it.
    bool feed (char* piece, std::size_t size, bool last)
    {
        const std::size_t whole = last ? size : completeUpTo (piece, size);
        // Taken out first: parsing may move the room.
        const std::string next (piece + whole, piece + size);
        bool going;
        if (isValid (piece, whole))
            going = reader.feedRoom (whole, last);
        else
        {
            const auto text = utf8::decode (piece, whole);
            going = reader.feed (text.toRawUTF8(), text.getNumBytesAsUTF8(), last);
        }
        carry = next;
        return going;
    }

    // Bytes left from the previous piece, to go first in the next.
    const std::string& left() const { return carry; }

private:
    Reader& reader;
    std::string carry;

    // Collections are mostly ASCII: only what follows the first other byte
    // is checked sequence by sequence.
    static bool isValid (const char* data, std::size_t size)
    {
        const auto i = asciiPrefix (data, size);
        return utf8::isValid (data + i, size - i);
    }

    // The length of the bytes that end with a whole sequence.
    static std::size_t completeUpTo (const char* data, std::size_t size)
    {
        for (std::size_t back = 1; back <= 3 && back <= size; ++back)
        {
            const auto c = (unsigned char) data[size - back];
            if ((c & 0xc0) == 0x80)
                continue;
            const std::size_t needs = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
            return needs > back ? size - back : size;
        }
        return size;
    }
};

bool startsUtf16 (const juce::File& file)
{
    juce::FileInputStream in (file);
    char head[2] = {};
    return in.openedOk() && in.read (head, 2) == 2
        && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (head)
            || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (head));
}

// Collections are UTF-8; a UTF-16 one is rare enough to be read whole.
XmlRead readUtf16 (const juce::File& file, juce::int64 maxBytes, const char* root, XmlVisitor& visitor)
{
    juce::String text, error;
    if (! loadText (file, maxBytes, text, error))
        return { XmlRead::refused, error };
    return readXmlText (text, root, visitor);
}

// Reads a file's bytes piece by piece into a reader of them.
XmlRead readPieces (juce::FileInputStream& in, juce::int64 maxBytes, const char* root, XmlVisitor& visitor)
{
    Reader reader (root, visitor);
    Utf8Pieces pieces (reader);
    std::size_t piece = kPieceBytes;
    juce::int64 total = 0;
    for (;;)
    {
        const auto& carry = pieces.left();
        char* const room = reader.room (carry.size() + piece);
        if (room == nullptr)
            return { XmlRead::refused, kUnreadableFile };
        std::copy (carry.begin(), carry.end(), room);
        const auto got = in.read (room + carry.size(), (int) piece);
        if (got < 0)
            return { XmlRead::refused, kUnreadableFile };
        // The file may have grown since its size was taken; read no more.
        total += got;
        if (total > maxBytes)
            return { XmlRead::refused, tooLarge (maxBytes) };
        const bool last = got == 0 || in.isExhausted();
        if (! pieces.feed (room, carry.size() + (std::size_t) got, last))
            break;
        piece = reader.progressed() ? kPieceBytes : std::min (piece * 2, kLargestPiece);
    }
    return reader.outcome();
}

} // namespace

const char* XmlAttributes::find (const char* name) const
{
    for (auto* a = list; *a != nullptr; a += 2)
        if (std::strcmp (*a, name) == 0)
            return a[1];
    return nullptr;
}

juce::String XmlAttributes::text (const char* name) const
{
    const auto value = bytes (name);
    return textOf (value.data(), value.size());
}

std::string_view XmlAttributes::bytes (const char* name) const
{
    const char* value = find (name);
    return value != nullptr ? std::string_view (value) : std::string_view();
}

juce::String XmlRead::error (const char* otherKindText) const
{
    switch (outcome)
    {
        case read:      return {};
        case otherKind: return otherKindText;
        case refused:   return refusal;
        case stopped:   return "stopped";
    }
    return {};
}

XmlRead readXmlText (const juce::String& text, const char* root, XmlVisitor& visitor)
{
    return relayed (visitor, [&text, root] (XmlVisitor& batches)
    {
        Reader reader (root, batches);
        const char* data = text.toRawUTF8();
        const std::size_t size = text.getNumBytesAsUTF8();
        std::size_t piece = kPieceBytes;
        for (std::size_t at = 0;;)
        {
            const auto n = std::min (piece, size - at);
            const bool last = at + n == size;
            if (! reader.feed (data + at, n, last))
                break;
            at += n;
            piece = reader.progressed() ? kPieceBytes : std::min (piece * 2, kLargestPiece);
        }
        return reader.outcome();
    });
}

XmlRead readXml (const juce::File& file, juce::int64 maxBytes, const char* root, XmlVisitor& visitor)
{
    if (const auto why = unreadable (file, maxBytes); why.isNotEmpty())
        return { XmlRead::refused, why };
    if (startsUtf16 (file))
        return readUtf16 (file, maxBytes, root, visitor);

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return { XmlRead::refused, kUnreadableFile };
    return relayed (visitor, [&in, maxBytes, root] (XmlVisitor& batches) { return readPieces (in, maxBytes, root, batches); });
}

} // namespace corandel::importer::detail
