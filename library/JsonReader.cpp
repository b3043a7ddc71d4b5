/*
 * Turns JSON text into a tree of Values in one forward pass by recursive descent, and converts
 * parts of it to juce::var on request. parse hands the bytes to a Reader, whose methods share one
 * position, `at`. The first error is recorded and false is returned up to run, so the containers
 * read so far survive as a partial tree beside the error text. Going over a limit differs: run
 * then throws the tree away. Strings pass through one shared `buffer`, whose content must be
 * copied before the next string is read.
 */
#include "library/JsonReader.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace corandel::json
{
namespace
{
    bool isSpace (char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    }

    bool isDigit (char c)  { return c >= '0' && c <= '9'; }

    int hexValue (char c)
    {
        if (c >= '0' && c <= '9')  return c - '0';
        if (c >= 'a' && c <= 'f')  return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')  return c - 'A' + 10;
        return -1;
    }

    // `c` has to be a code point up to U+10FFFF and no surrogate; readUnicodeEscape sees to that.
    // Each continuation byte carries six bits: U+00E9 gives 0xc3 (0xc0 | 3) and 0xa9 (0x80 |
    // 0x29).
    void appendUtf8 (std::string& out, std::uint32_t c)
    {
        if (c < 0x80)
        {
            out += (char) c;
        }
        else if (c < 0x800)
        {
            out += (char) (0xc0 | (c >> 6));
            out += (char) (0x80 | (c & 0x3f));
        }
        else if (c < 0x10000)
        {
            out += (char) (0xe0 | (c >> 12));
            out += (char) (0x80 | ((c >> 6) & 0x3f));
            out += (char) (0x80 | (c & 0x3f));
        }
        else
        {
            out += (char) (0xf0 | (c >> 18));
            out += (char) (0x80 | ((c >> 12) & 0x3f));
            out += (char) (0x80 | ((c >> 6) & 0x3f));
            out += (char) (0x80 | (c & 0x3f));
        }
    }

    // Serves for one run. It points into the caller's text, which must stay alive and unchanged
    // meanwhile, and tests against `end` before looking at a byte, as no terminator is promised.
    class Reader
    {
    public:
        Reader (const char* text, std::size_t size, const Limits& l)
            : start (text), at (text), end (text + size), limits (l) {}

        Parsed run()
        {
            Parsed result;
            skipSpace();
            if (at == end)
                fail ("the text is empty");
            else if (*at != '{' && *at != '[')
                fail ("expected '{' or '['");
            else if (readValue (result.value, 0))
            {
                skipSpace();
                if (at != end)
                    fail ("text after the end of the value");
            }
            if (failed)
                result.error = describe();
            result.illFormedText = illFormed;
            if (refused)
                result.value = Value();
            return result;
        }

    private:
        const char* start;
        const char* at;
        const char* end;
        Limits limits;
        std::size_t values = 0;
        bool failed = false;
        bool refused = false;   // over a limit: nothing of the text is kept
        bool illFormed = false;
        const char* failedAt = nullptr;
        const char* failure = "";
        std::string buffer;

        // Keeps the first failure only, so the position is that of the cause and not of a caller
        // further up. Returns false so that callers can return it directly.
        bool fail (const char* what)
        {
            if (! failed)
            {
                failed = true;
                failedAt = at;
                failure = what;
            }
            return false;
        }

        bool refuse (const char* what)
        {
            refused = ! failed;
            return fail (what);
        }

        juce::String describe() const
        {
            int line = 1, column = 1;
            // Counts characters, not bytes: UTF-8 continuation bytes (10xxxxxx) leave the column
            // alone. Lines are counted only here, after a failure, so reading itself keeps no line
            // count.
            for (auto* p = start; p < failedAt; ++p)
            {
                if (*p == '\n')  { ++line; column = 1; }
                else if ((static_cast<unsigned char> (*p) & 0xc0) != 0x80)  ++column;
            }
            return "line " + juce::String (line) + ", column " + juce::String (column) + ": " + failure;
        }

        void skipSpace()
        {
            while (at != end && isSpace (*at))
                ++at;
        }

        // Only compares; the caller moves `at`. What follows the word is not checked here: [truex]
        // reads true and then fails in next at the x.
        bool matchWord (const char* word)
        {
            for (auto* p = at; *word != 0; ++p, ++word)
                if (p == end || *p != *word)
                    return false;
            return true;
        }

        // Runs before a value is read, so one over the limit takes no memory. With maxValues 3 the
        // third value passes and the fourth is refused; member names do not count.
        bool count()
        {
            return ++values <= limits.maxValues || refuse ("too many values");
        }

        // `depth` is the number of containers around the value, 0 for the outermost. On failure a
        // scalar leaves `out` as it was, while a container leaves in it what it had completed;
        // readArray and readObject build on that.
        bool readValue (Value& out, int depth)
        {
            if (! count())
                return false;
            if (at == end)
                return fail ("the text ends where a value should be");
            switch (*at)
            {
                case '{':  return readObject (out, depth + 1);
                case '[':  return readArray (out, depth + 1);
                case '"':
                case '\'':
                {
                    juce::String text;
                    if (! readString (text))
                        return false;
                    out = Value (juce::var (text));
                    return true;
                }
                case '-':
                    ++at;
                    skipSpace();   // JUCE's reader allows "- 1"
                    return readNumber (out, true);
                default:
                    break;
            }
            if (isDigit (*at))
                return readNumber (out, false);
            if (matchWord ("true"))   { at += 4; out = Value (juce::var (true));  return true; }
            if (matchWord ("false"))  { at += 5; out = Value (juce::var (false)); return true; }
            if (matchWord ("null"))   { at += 4; out = Value();                   return true; }
            return fail ("syntax error");
        }

        bool endsNumber() const
        {
            return at == end || isSpace (*at) || *at == ',' || *at == '}' || *at == ']';
        }

        // `at` stands on the first digit, the sign being already taken. The digits are summed as
        // an integer first; a point or exponent after them sends the same digits through
        // from_chars instead, so an overflow of the sum does not matter there. Leading zeros pass:
        // 007 reads as 7.
        bool readNumber (Value& out, bool negative)
        {
            if (at == end || ! isDigit (*at))
                return fail ("syntax error in number");
            const auto* digits = at;
            std::uint64_t magnitude = 0;
            bool tooBig = false;
            while (at != end && isDigit (*at))
            {
                const auto digit = (std::uint64_t) (*at++ - '0');
                // Asks before multiplying whether magnitude * 10 + digit would pass
                // 18446744073709551615: at 1844674407370955161 a 5 still fits and a 6 does not.
                // The flag stays set, as the wrapped sum could look small again.
                tooBig = tooBig || magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10;
                magnitude = magnitude * 10 + digit;
            }

            if (at != end && (*at == '.' || *at == 'e' || *at == 'E'))
            {
                double d = 0;
                const auto [next, error] = std::from_chars (digits, end, d);
                // from_chars leaves `d` alone when the value does not fit, so strtod supplies it
                // from a copy, which has the terminator it needs.
                if (error == std::errc::result_out_of_range)
                    d = std::strtod (std::string (digits, next).c_str(), nullptr);   // infinity or zero, as JUCE reads it
                else if (error != std::errc())
                    return fail ("syntax error in number");
                at = next;
                // from_chars stops at what it can't use: for 1e it takes the 1 and leaves the e,
                // which is caught here.
                if (! endsNumber())
                    return fail ("syntax error in number");
                out = Value (juce::var (negative ? -d : d));
                return true;
            }

            if (! endsNumber())
                return fail ("syntax error in number");
            // Tested before the sign is applied, so the negation below can't overflow.
            if (tooBig || magnitude > (std::uint64_t) std::numeric_limits<std::int64_t>::max())
            {
                // Back to the first digit, so the error names where the number starts.
                at = digits;
                return fail ("number out of range");
            }
            // The magnitude picks the type, not the signed value: 2147483647 and -2147483647
            // become int, 2147483648 and -2147483648 int64.
            const auto value = negative ? -(std::int64_t) magnitude : (std::int64_t) magnitude;
            // The types JUCE's reader gives: int while the digits fit 31 bits.
            out = (magnitude >> 31) != 0 ? Value (juce::var ((juce::int64) value))
                                         : Value (juce::var ((int) value));
            return true;
        }

        bool illFormedUtf8()
        {
            illFormed = ! failed;
            return fail ("ill-formed UTF-8");
        }

        // One code point of raw UTF-8, strictly formed, appended to `buffer`.
        bool copyUtf8()
        {
            const auto lead = static_cast<unsigned char> (*at);
            int extra = 0;
            std::uint32_t c = 0, lowest = 0;
            if (lead < 0x80)                 { buffer += (char) lead; ++at; return true; }
            else if ((lead & 0xe0) == 0xc0)  { extra = 1; c = lead & 0x1fu; lowest = 0x80; }
            else if ((lead & 0xf0) == 0xe0)  { extra = 2; c = lead & 0x0fu; lowest = 0x800; }
            else if ((lead & 0xf8) == 0xf0)  { extra = 3; c = lead & 0x07u; lowest = 0x10000; }
            else
                return illFormedUtf8();
            if (end - at <= extra)
                return illFormedUtf8();
            for (int i = 1; i <= extra; ++i)
            {
                const auto next = static_cast<unsigned char> (at[i]);
                if ((next & 0xc0) != 0x80)
                    return illFormedUtf8();
                c = (c << 6) | (next & 0x3fu);
            }
            // `lowest` rejects overlong forms, such as 0xc0 0xaf for the slash (0x2f, below 0x80).
            // The other tests reject surrogates and values past U+10FFFF, which the lead byte
            // masks let by.
            if (c < lowest || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
                return illFormedUtf8();
            buffer.append (at, (size_t) extra + 1);
            at += extra + 1;
            return true;
        }

        bool readHex4 (std::uint32_t& c)
        {
            if (end - at < 4)
                return fail ("the text ends inside a \\u escape");
            c = 0;
            for (int i = 0; i < 4; ++i)
            {
                const int digit = hexValue (at[i]);
                if (digit < 0)
                    return fail ("syntax error in a \\u escape");
                c = (c << 4) | (std::uint32_t) digit;
            }
            at += 4;
            return true;
        }

        // After "\u": one UTF-16 unit, or a surrogate pair as two escapes
        // (JUCE writes characters beyond U+FFFF so). A lone surrogate is no
        // character and reads as U+FFFD.
        bool readUnicodeEscape()
        {
            std::uint32_t c = 0;
            if (! readHex4 (c))
                return false;
            if (c >= 0xd800 && c <= 0xdbff && end - at >= 6 && at[0] == '\\' && at[1] == 'u')
            {
                const auto* before = at;
                at += 2;
                std::uint32_t low = 0;
                if (! readHex4 (low))
                    return false;
                // The units 0xd83c and 0xdfb5 give 0x10000 + (0x3c << 10) + 0x3b5 = 0x1f3b5. Any
                // other second unit is read again: d83c followed by 0041 becomes U+FFFD and then
                // A.
                if (low >= 0xdc00 && low <= 0xdfff)
                    c = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
                else
                    at = before;   // the next escape stands on its own
            }
            // juce::String ends at a NUL, so one from an escape would cut the text short.
            if (c == 0)
                return fail ("NUL in a string");
            if (c >= 0xd800 && c <= 0xdfff)
                c = 0xfffd;
            appendUtf8 (buffer, c);
            return true;
        }

        bool readEscape()
        {
            ++at;   // the backslash
            if (at == end)
                return fail ("the text ends inside a string");
            const char c = *at;
            switch (c)
            {
                case 'a':  buffer += '\a'; break;
                case 'b':  buffer += '\b'; break;
                case 'f':  buffer += '\f'; break;
                case 'n':  buffer += '\n'; break;
                case 'r':  buffer += '\r'; break;
                case 't':  buffer += '\t'; break;
                // readUnicodeEscape and copyUtf8 step past what they read, so these two cases
                // return instead of reaching the step below.
                case 'u':  ++at; return readUnicodeEscape();
                default:   return copyUtf8();   // '"', '\\', '/' and any other character stand for themselves
            }
            ++at;
            return true;
        }

        // The bytes of a string, escapes undone, into `buffer`.
        bool readStringBytes()
        {
            // The opening quote decides the closing one, so a single-quoted string may hold bare
            // double quotes. Line breaks and tabs may stand raw in a string.
            const char quote = *at++;
            buffer.clear();
            for (;;)
            {
                // Plain ASCII runs, most of every string, are copied whole.
                const auto* run = at;
                while (at != end && *at != quote && *at != '\\' && *at > 0)
                    ++at;
                buffer.append (run, (size_t) (at - run));
                if (at == end)
                    return fail ("the text ends inside a string");
                const char c = *at;
                if (c == quote)
                    break;
                if (c == 0)
                    return fail ("NUL in a string");
                if (c == '\\')
                {
                    if (! readEscape())
                        return false;
                }
                else if (! copyUtf8())
                {
                    return false;
                }
            }
            ++at;
            return true;
        }

        bool readString (juce::String& text)
        {
            if (! readStringBytes())
                return false;
            text = juce::String (juce::CharPointer_UTF8 (buffer.data()),
                                 juce::CharPointer_UTF8 (buffer.data() + buffer.size()));
            return true;
        }

        // After an element: true to go on, false at the closing bracket or
        // on an error (`failed` tells which).
        bool next (char close)
        {
            skipSpace();
            if (take (','))
            {
                skipSpace();
                return ! take (close);   // JUCE's reader allows a trailing comma
            }
            if (take (close))
                return false;
            return fail (close == '}' ? "expected ',' or '}'" : "expected ',' or ']'");
        }

        // Steps over `c` when it comes next.
        bool take (char c)
        {
            if (at == end || *at != c)
                return false;
            ++at;
            return true;
        }

        // Steps over the opening bracket, then bounds the nesting and with it the recursion of
        // readValue: with maxDepth 2, [[1]] passes and [[[1]]] is refused.
        bool enter (int depth)
        {
            ++at;
            return depth <= limits.maxDepth || refuse ("containers nested too deep");
        }

        bool readArray (Value& out, int depth)
        {
            out = Value::array();
            if (! enter (depth))
                return false;
            auto& items = *out.items();
            skipSpace();
            if (take (']'))
                return true;
            for (;;)
            {
                skipSpace();
                Value item;
                const bool whole = readValue (item, depth);
                // An unfinished container is kept, an unfinished scalar dropped: [1, [2, x gives
                // [1, [2]] and an error.
                if (whole || item.isArray() || item.isObject())
                    items.push_back (std::move (item));
                // next is also false at the closing bracket, so `failed` has to tell a finished
                // array from a broken one.
                if (! whole || ! next (']'))
                    return ! failed;
            }
        }

        bool readObject (Value& out, int depth)
        {
            out = Value::object();
            if (! enter (depth))
                return false;
            auto& members = *out.members();
            members.reserve (4);   // a track's record has a few
            skipSpace();
            if (take ('}'))
                return true;
            for (;;)
            {
                skipSpace();
                if (at == end)
                    return fail ("the text ends inside an object");
                if (*at != '"')
                    return fail ("expected a property name in double quotes");
                if (! readStringBytes())
                    return false;
                // Copied now, because a string in the value would overwrite `buffer`.
                std::string name = buffer;
                if (name.empty())
                    return fail ("an empty property name");
                skipSpace();
                if (at == end || *at != ':')
                    return fail ("expected ':'");
                ++at;
                skipSpace();
                Value value;
                const bool whole = readValue (value, depth);
                // A text cut off inside a record keeps that record's completed members: {"a":
                // {"bpm": 120, "cu still gives "a" with its bpm. Duplicate names are all stored;
                // find settles which one counts.
                if (whole || value.isArray() || value.isObject())
                    members.emplace_back (std::move (name), std::move (value));
                if (! whole || ! next ('}'))
                    return ! failed;
            }
        }
    };
}

juce::String nameText (const std::string& name)
{
    return juce::String (juce::CharPointer_UTF8 (name.data()), juce::CharPointer_UTF8 (name.data() + name.size()));
}

const Value* Value::find (const char* name) const
{
    const auto* all = members();
    if (all == nullptr)
        return nullptr;
    // Searched from the back, so the last of duplicate names wins. The cost grows with the number
    // of members, which suits small records; walk members() for a large object. The pointer holds
    // while the Value is unchanged.
    for (auto it = all->rbegin(); it != all->rend(); ++it)
        if (it->first.compare (name) == 0)
            return &it->second;
    return nullptr;
}

juce::var Value::property (const char* name, const juce::var& fallback) const
{
    const auto* found = find (name);
    // The fallback stands in for an absent member only; one that is null gives a void var, which
    // callers have to expect.
    return found != nullptr ? found->toVar() : fallback;
}

juce::var Value::toVar() const
{
    if (const auto* all = items())
    {
        juce::Array<juce::var> array;
        array.ensureStorageAllocated ((int) all->size());
        for (const auto& item : *all)
            array.add (item.toVar());
        return array;
    }
    if (const auto* all = members())
    {
        // Ownership passes to the var below, which counts references. setProperty overwrites a
        // name already there, so the last duplicate wins here as in find.
        auto* object = new juce::DynamicObject();
        for (const auto& [name, value] : *all)
            object->setProperty (nameText (name), value.toVar());
        return juce::var (object);
    }
    // Neither container is held, so the scalar is; null is a void var.
    return std::get<juce::var> (data);
}

Parsed parse (const char* text, std::size_t size, const Limits& limits)
{
    return Reader (text, size, limits).run();
}

Parsed parse (const juce::String& text, const Limits& limits)
{
    return parse (text.toRawUTF8(), text.getNumBytesAsUTF8(), limits);
}

} // namespace corandel::json
