/*
 * Supplies the wordmark's letter shapes and the text handling around them. Text is decoded from
 * UTF-8 into code points, each code point is mapped to a base capital by letterOf, and that
 * capital selects a row of the letter table. The row gives the spacing and a command string that
 * parse turns into a path. Accent marks are separate paths on the same grid, so a caller can place
 * a letter and its mark with one transform. Apart from the constant tables there is no state, and
 * paths are built anew at each call.
 */
#include "look/Mark.h"

#include <cstdlib>
#include <cstring>

namespace tarn::mark
{
namespace
{
    // advance separates letters inside a word, width counts only for the last one. The path is a
    // string literal, so it is never freed.
    struct Letter
    {
        float advance, width;
        const char* path;
    };

    // Centre lines of A..Z: M starts a stroke, L a line, C a cubic curve, Z closes.
    const Letter kLetters[26] = {
        { 74, 61, "M 6,54 L 6,20 C 6,11 11,6 20,6 L 42,6 C 51,6 56,11 56,20 L 56,54 M 6,32 L 56,32" },
        { 74, 61, "M 6,54 L 6,6 L 40,6 C 48,6 52,10 52,18 C 52,26 48,30 40,30 L 6,30 M 40,30 L 44,30 C 52,30 56,34 56,42 C 56,50 52,54 44,54 L 6,54" },
        { 74, 61, "M 56,6 L 20,6 C 11,6 6,11 6,20 L 6,40 C 6,49 11,54 20,54 L 56,54" },
        { 74, 61, "M 6,6 L 40,6 C 50,6 56,12 56,22 L 56,38 C 56,48 50,54 40,54 L 6,54 Z" },
        { 74, 61, "M 56,6 L 6,6 L 6,54 L 56,54 M 6,30 L 48,30" },
        { 72, 61, "M 56,6 L 6,6 L 6,54 M 6,30 L 48,30" },
        { 74, 61, "M 56,6 L 20,6 C 11,6 6,11 6,20 L 6,40 C 6,49 11,54 20,54 L 56,54 L 56,32 L 34,32" },
        { 74, 61, "M 6,6 L 6,54 M 56,6 L 56,54 M 6,30 L 56,30" },
        { 24, 11, "M 6,6 L 6,54" },
        { 74, 61, "M 56,6 L 56,40 C 56,49 51,54 42,54 L 6,54" },
        { 72, 61, "M 6,6 L 6,54 M 6,30 L 24,30 L 52,6 M 24,30 L 54,54" },
        { 74, 61, "M 6,6 L 6,54 L 56,54" },
        { 74, 61, "M 6,54 L 6,6 L 18,6 L 31,38 L 44,6 L 56,6 L 56,54" },
        { 74, 61, "M 6,54 L 6,6 L 20,6 L 42,54 L 56,54 L 56,6" },
        { 74, 61, "M 20,6 L 42,6 C 51,6 56,11 56,20 L 56,40 C 56,49 51,54 42,54 L 20,54 C 11,54 6,49 6,40 L 6,20 C 6,11 11,6 20,6 Z" },
        { 74, 61, "M 6,54 L 6,6 L 42,6 C 51,6 56,11 56,19 C 56,27 51,32 42,32 L 6,32" },
        { 74, 63, "M 20,6 L 42,6 C 51,6 56,11 56,20 L 56,40 C 56,49 51,54 42,54 L 20,54 C 11,54 6,49 6,40 L 6,20 C 6,11 11,6 20,6 Z M 38,40 L 58,60" },
        { 74, 61, "M 6,54 L 6,6 L 42,6 C 51,6 56,11 56,19 C 56,27 51,32 42,32 L 6,32 M 36,32 L 56,54" },
        { 74, 61, "M 56,6 L 18,6 C 10,6 6,10 6,18 C 6,26 10,30 18,30 L 44,30 C 52,30 56,34 56,42 C 56,50 52,54 44,54 L 4,54" },
        { 72, 63, "M 2,6 L 58,6 M 30,6 L 30,54" },
        { 74, 61, "M 6,6 L 6,40 C 6,49 11,54 20,54 L 42,54 C 51,54 56,49 56,40 L 56,6" },
        { 74, 61, "M 4,6 L 27,54 L 35,54 L 58,6" },
        { 76, 65, "M 2,6 L 14,54 L 20,54 L 31,20 L 42,54 L 48,54 L 60,6" },
        { 74, 61, "M 4,6 L 58,54 M 58,6 L 4,54" },
        { 74, 61, "M 4,6 L 31,30 L 58,6 M 31,30 L 31,54" },
        { 74, 61, "M 6,6 L 56,6 L 6,54 L 56,54" },
    };

    // 'A' gives row 0 and 'C' row 2. Small and accented letters give null, so callers pass such
    // characters through letterOf first.
    const Letter* letterEntry (wchar_t c)
    {
        return c >= L'A' && c <= L'Z' ? &kLetters[c - L'A'] : nullptr;
    }

    // Negative y lies above the cap line at 6, so the stroke sits over the letter without touching
    // its centre lines.
    const char* const kAcute = "M 26,-2 L 40,-12";

    // Builds a path from the letter tables' commands; the tables are ours, so
    // the reader only needs to understand what they hold.
    juce::Path parse (const char* commands)
    {
        juce::Path path;
        const char* s = commands;
        auto number = [&s] {
            char* end = nullptr;
            // strtof follows the locale's decimal point, which does not matter while the tables
            // hold whole numbers only. A fraction added to them would be read differently under a
            // comma locale.
            const float v = std::strtof (s, &end);
            s = end;
            while (*s == ',' || *s == ' ')
                ++s;
            return v;
        };

        // Each pass consumes at least the command character, so the loop ends whatever the string
        // holds. Each point needs its own command letter, as a bare second pair after L is not
        // read as another line.
        while (*s != 0)
        {
            const char op = *s++;
            while (*s == ' ')
                ++s;

            // x is read into a variable first because C++ does not fix the order in which
            // arguments are evaluated; two number() calls in one argument list could swap x and y.
            if (op == 'M')      { const float x = number(); path.startNewSubPath (x, number()); }
            else if (op == 'L') { const float x = number(); path.lineTo (x, number()); }
            else if (op == 'C')
            {
                // Filled in a loop for the same reason: the six numbers must be read from left to
                // right.
                float v[6];
                for (auto& n : v)
                    n = number();
                path.cubicTo (v[0], v[1], v[2], v[3], v[4], v[5]);
            }
            else if (op == 'Z') path.closeSubPath();
        }
        return path;
    }

    // One code point from UTF-8 bytes at s (n left); advances s past it.
    // Overlong forms, surrogates and values past U+10FFFF are ill-formed.
    juce::juce_wchar decodeOne (const unsigned char*& s, size_t n)
    {
        // One byte is consumed whatever follows, which guarantees that the loop in codePoints
        // ends.
        const unsigned char lead = *s++;
        if (lead < 0x80)
            return lead;

        // The number of continuation bytes the lead announces; -1 marks a stray continuation byte
        // (0x80..0xBF), which becomes one U+FFFD by itself.
        const int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
        if (more < 0 || lead > 0xF4)
            return 0xFFFD;

        // A sequence cut short counts once, with the continuation bytes it has.
        juce::juce_wchar c = lead & (0x3F >> more);
        int got = 0;
        // n counts the lead byte too, hence got + 1: the test stops the read before it passes the
        // end of the text.
        while (got < more && (size_t) got + 1 < n && (s[got] & 0xC0) == 0x80)
        {
            // Each continuation byte adds six bits. É is C3 89: the lead leaves 3, and 3 * 64 + 9
            // = 0xC9.
            c = (c << 6) | (s[got] & 0x3F);
            ++got;
        }
        s += got;
        if (got < more)
            return 0xFFFD;

        // The smallest value that needs each length, indexed by more. C0 AF decodes to 0x2F, below
        // 0x80, so it is rejected as overlong.
        const juce::juce_wchar least[] { 0, 0x80, 0x800, 0x10000 };
        if (c < least[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return 0xFFFD;
        return c;
    }
} // namespace

// Takes capitals only, with no folding of its own: a small letter gets the empty glyph.
Glyph glyph (wchar_t c)
{
    if (const auto* letter = letterEntry (c))
        return { parse (letter->path), letter->advance, letter->width };
    return {};
}

juce::Path markOf (wchar_t c)
{
    switch (c)
    {
        case 0xC1: case 0xC9: case 0xD3: case 0xDA: return parse (kAcute);     // Á É Ó Ú
        case 0xCD: return parse ("M 2,-2 L 14,-12");                          // Í, over the narrow I
        case 0xD1: return parse ("M 12,-5 C 20,-13 28,-1 36,-7 C 42,-11 46,-11 50,-6");   // Ñ
        case 0xD8: return parse ("M 5,59 L 57,1");                            // Ø, across the letter
        default: return {};
    }
}

// Only the capitals listed are folded to a base letter. A small é (U+00E9) passes through
// unchanged, finds no table row and takes up blank space.
wchar_t letterOf (juce::juce_wchar c) noexcept
{
    switch (c)
    {
        case 0xC1: return L'A';
        case 0xC9: return L'E';
        case 0xCD: return L'I';
        case 0xD1: return L'N';
        case 0xD3: case 0xD8: return L'O';
        case 0xDA: return L'U';
        default: break;
    }
    if (c >= 'a' && c <= 'z')
        return (wchar_t) (c - 'a' + 'A');
    return (wchar_t) c;
}

std::vector<juce::juce_wchar> codePoints (const juce::String& text)
{
    std::vector<juce::juce_wchar> out;
    // The pointer belongs to text and stays valid while text is unchanged, which holds for this
    // call.
    const auto* s = reinterpret_cast<const unsigned char*> (text.toRawUTF8());
    // The raw bytes: JUCE's own byte count decodes and so stops at a stray byte.
    const auto* end = s + std::strlen (text.toRawUTF8());
    while (s < end)
        out.push_back (decodeOne (s, (size_t) (end - s)));
    return out;
}

// LIT measures 74 + 24 + 63 = 161 units: two advances, then the width of the T. An empty text
// gives 0.
float wordUnits (const juce::String& text)
{
    const auto chars = codePoints (text);
    float units = 0;
    for (size_t i = 0; i < chars.size(); ++i)
    {
        const auto* letter = letterEntry (letterOf (chars[i]));
        if (i + 1 < chars.size())
            units += letter != nullptr ? letter->advance : kBlankAdvance;
        else
            units += letter != nullptr ? letter->width : kBlankWidth;
    }
    return units;
}
} // namespace tarn::mark
