#include "library/SafeXml.h"

#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_set>

namespace corandel::safexml
{
namespace
{

// Walks the markup of an XML text before JUCE's parser sees it: refuses
// a DOCTYPE (JUCE expands its entities recursively, without a limit),
// nesting deeper than the parser's recursion can take, too many attribute
// names, and text that is cut off or closes more than it opened. Tag names
// are left to the parser.
class XmlShape
{
public:
    explicit XmlShape (const juce::String& text)
        : p (text.toRawUTF8()), end (p + text.getNumBytesAsUTF8()) {}

    // False when the text must not reach the parser; `refusal` then names
    // a reason of its own, or stays empty for text that is simply not XML.
    bool check (juce::String& refusal)
    {
        int depth = 0;
        while ((p = find (p, "<")) != nullptr)
        {
            if (startsWith ("<!--"))            { skipPast ("-->"); continue; }
            if (startsWith ("<![CDATA["))       { skipPast ("]]>"); continue; }
            if (startsWith ("<!"))              return false;   // DOCTYPE, ENTITY and the like
            if (startsWith ("<?"))              { skipPast ("?>"); continue; }
            if (startsWith ("</"))
            {
                // A stray end tag or one cut short: not a whole document.
                if (--depth < 0 || (p = after (">")) == nullptr)
                    return false;
                if (depth == 0)
                    sawRoot = true;
                continue;
            }

            if (! skipTag())
                return false;   // cut off inside a tag
            if (attributeNames.size() > (size_t) kMaxAttributeNames)
            {
                refusal = "the file uses too many different attribute names to be a collection";
                return false;
            }
            if (selfClosing)
            {
                sawRoot = sawRoot || depth == 0;
                continue;
            }
            if (++depth > kMaxDepth)
            {
                refusal = "the file nests its elements too deeply to be read";
                return false;
            }
        }
        // JUCE's parser accepts some documents that end early; the
        // nesting count tells a cut-off file from a whole one.
        return depth == 0 && sawRoot && ! unterminated;
    }

private:
    const char* p;
    const char* const end;
    bool selfClosing = false;
    bool sawRoot = false;
    bool unterminated = false;
    // JUCE's parser keeps every distinct attribute name in a sorted
    // array, so many names cost it quadratic time; real collections
    // use a few dozen.
    std::unordered_set<std::string_view> attributeNames;

    bool startsWith (const char* s) const
    {
        const auto n = std::strlen (s);
        return (size_t) (end - p) >= n && std::memcmp (p, s, n) == 0;
    }

    const char* find (const char* from, const char* s) const
    {
        if (from == nullptr)
            return nullptr;
        const auto n = std::strlen (s);
        for (const char* q = from; (size_t) (end - q) >= n; ++q)
        {
            q = static_cast<const char*> (std::memchr (q, s[0], (size_t) (end - q)));
            if (q == nullptr || (size_t) (end - q) < n)
                return nullptr;
            if (std::memcmp (q, s, n) == 0)
                return q;
        }
        return nullptr;
    }

    const char* after (const char* s) const
    {
        const char* q = find (p, s);
        return q == nullptr ? nullptr : q + std::strlen (s);
    }

    void skipPast (const char* s)
    {
        p = after (s);
        unterminated = unterminated || p == nullptr;
    }

    // Moves past one start tag, honouring quoted attribute values and
    // noting the attribute names (the word before each '=').
    bool skipTag()
    {
        char quote = 0;
        char last = 0;
        const char* word = nullptr;      // start of the word being read
        const char* wordEnd = nullptr;   // end of the last word read
        const char* lastWord = nullptr;
        for (const char* q = p + 1; q < end; ++q)
        {
            const char c = *q;
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
                continue;
            }
            const bool space = juce::CharacterFunctions::isWhitespace (c);
            const bool wordChar = ! space && c != '=' && c != '"' && c != '\'' && c != '>' && c != '/';
            if (wordChar && word == nullptr)
                word = q;
            if (! wordChar && word != nullptr)
            {
                lastWord = word;
                wordEnd = q;
                word = nullptr;
            }
            if (c == '=' && lastWord != nullptr)
            {
                attributeNames.emplace (lastWord, (size_t) (wordEnd - lastWord));
                lastWord = nullptr;
            }

            if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
            {
                selfClosing = last == '/';
                p = q + 1;
                return true;
            }
            if (! space)
                last = c;
        }
        return false;
    }
};

// JUCE's parser skips a processing instruction as white space, then finds
// no text and skips it again, for ever, when one stands inside an element.
// Its tokens differ from any walk of ours on damaged text (a quote, a "<"
// without a name), so every "<?" after the first start tag is refused,
// wherever it seems to stand: well-formed text has none there outside
// comments and CDATA, and no collection or settings file puts one there.
bool instructionAfterTheRoot (const juce::String& text)
{
    const std::string_view s (text.toRawUTF8(), text.getNumBytesAsUTF8());
    for (auto at = s.find ('<'); at != std::string_view::npos; at = s.find ('<', at + 1))
        if (at + 1 < s.size() && s[at + 1] != '?' && s[at + 1] != '!')
            return s.find ("<?", at) != std::string_view::npos;
    return false;
}

// JUCE's reader of a character reference ("&#60;", "&#x3C;") steps one past
// a reference that does not end in ';', past the end of the text when it is
// the last thing there (found by fuzzing), and makes any number a character.
// A name after "&" other than the five XML defines is looked up to the next
// ';' anywhere in the text, markup included (a cut-off text is then read
// past its end too; found by fuzzing). So every "&" must start one of the
// five, or a whole character reference: 1 to 7 digits (hexadecimal after
// "x") and ';', naming a character XML allows.
bool characterReferencesAreWhole (const juce::String& text)
{
    const std::string_view s (text.toRawUTF8(), text.getNumBytesAsUTF8());
    for (auto at = s.find ('&'); at != std::string_view::npos; at = s.find ('&', at + 1))
    {
        const auto rest = s.substr (at + 1, 5);
        const auto named = [&rest] (std::string_view name) {
            return rest.size() >= name.size()
                && juce::String (rest.data(), name.size()).equalsIgnoreCase (juce::String (name.data(), name.size()));
        };
        if (named ("amp;") || named ("quot;") || named ("apos;") || named ("lt;") || named ("gt;"))
            continue;
        if (rest.empty() || rest[0] != '#')
            return false;
        auto q = at + 2;
        const bool hex = q < s.size() && (s[q] == 'x' || s[q] == 'X');
        q += hex ? 1 : 0;
        std::uint32_t code = 0;
        int digits = 0;
        for (; q < s.size() && s[q] != ';'; ++q, ++digits)
        {
            const int d = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) s[q])
                              : (s[q] >= '0' && s[q] <= '9' ? s[q] - '0' : -1);
            if (d < 0 || digits >= 7)
                return false;
            code = code * (hex ? 16u : 10u) + (std::uint32_t) d;
        }
        if (q >= s.size() || digits == 0 || code == 0 || code > 0x10ffff || (code >= 0xd800 && code < 0xe000))
            return false;
    }
    return true;
}

} // namespace

bool accepts (const juce::String& text, juce::String& refusal)
{
    refusal.clear();
    if (instructionAfterTheRoot (text) || ! characterReferencesAreWhole (text))
        return false;
    XmlShape shape (text);
    return shape.check (refusal);
}

std::unique_ptr<juce::XmlElement> parse (const juce::String& text, juce::String& refusal)
{
    if (! accepts (text, refusal))
        return nullptr;
    // Built from text, the document has no input source, so it never opens
    // an external file either.
    juce::XmlDocument document (text);
    return document.getDocumentElement();
}

} // namespace corandel::safexml
