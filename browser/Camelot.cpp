/*
 * Splits Camelot codes such as 8A into number and closing letter to tell how two mix, to colour
 * one and to list its neighbours. The numbers form a ring of twelve, so 12 and 1 are one step
 * apart.
 */
#include "browser/Camelot.h"

#include <cmath>
#include <cstdlib>

namespace corandel::ui
{
namespace
{
// The number of a code is what atoi reads from everything but its letter.
int codeNumber (const juce::String& code)
{
    return std::atoi (code.dropLastCharacters (1).toRawUTF8());
}

juce::juce_wchar codeLetter (const juce::String& code)
{
    return code.getLastCharacter();
}
} // namespace

juce::String relation (const juce::String& code, const juce::String& reference)
{
    if (code.length() < 2 || reference.length() < 2)
        return {};

    const int n = codeNumber (code), rn = codeNumber (reference);
    const bool sameLetter = codeLetter (code) == codeLetter (reference);

    if (n == rn)
        return sameLetter ? "SAME" : "REL";
    if (! sameLetter)
        return {};

    // A C++ remainder keeps the sign of the difference, hence the added 12 and second modulo. 1
    // against 12 gives -11, then 1, so "+1"; 12 against 1 gives 11, so "-1".
    const int d = (((n - rn) % 12) + 12) % 12;
    if (d == 1)
        return "+1";
    if (d == 11)
        return "-1";
    return {};
}

juce::Colour camelotColour (const juce::String& code)
{
    if (code.length() < 2)
        return {};
    const int n = codeNumber (code);
    if (n < 1 || n > 12)
        return {};

    // fmod brings the hue back under 1: number 12 gives 11/12 + 0.42 = 1.337, so 0.337.
    const float hue = std::fmod ((float) (n - 1) / 12.0f + 0.42f, 1.0f);
    const bool minor = juce::CharacterFunctions::toUpperCase (codeLetter (code)) == 'A';
    return minor ? juce::Colour (hue, 0.62f, 0.86f, (juce::uint8) 255)
                 : juce::Colour (hue, 0.42f, 0.98f, (juce::uint8) 255);
}

juce::StringArray mixingCodes (const juce::String& code)
{
    if (code.length() < 2)
        return {};
    const int n = codeNumber (code);
    if (n < 1 || n > 12)
        return {};

    const juce::String letter = juce::String::charToString (codeLetter (code));
    const juce::String other = letter == "A" ? "B" : "A";
    // Both steps wrap at the ends: 12A gives 12A, 11A, 1A and 12B.
    return { code,
             juce::String (n == 1 ? 12 : n - 1) + letter,
             juce::String (n == 12 ? 1 : n + 1) + letter,
             juce::String (n) + other };
}

} // namespace corandel::ui
