#include "app/SnapshotOptions.h"

#include "library/Library.h"
#include "look/Palette.h"

namespace corandel::snapshot
{
namespace
{

bool isOption (const juce::String& token) { return token.startsWith ("--"); }

bool isNumber (const juce::String& token)
{
    return token.isNotEmpty() && token.containsOnly ("0123456789");
}

// A digit run too long for an int still means "very large": it is clamped.
int numberOf (const juce::String& token)
{
    return token.length() > 9 ? std::numeric_limits<int>::max() : token.getIntValue();
}

// Capitals as a user means them: the C locale leaves accented small letters
// as they are, so Latin-1's are raised here ("mediodía" is MEDIODÍA).
juce::String capitals (const juce::String& text)
{
    juce::String out;
    for (auto c : text)
        out += (juce::juce_wchar) (c >= 0xE0 && c <= 0xFE && c != 0xF7 ? c - 0x20 : juce::CharacterFunctions::toUpperCase (c));
    return out;
}

// A skin typed without its accent ("mediodia", as most keyboards give it)
// is the skin; any other name is kept as typed.
juce::String skinSpelling (const juce::String& typed)
{
    const auto folded = [] (const juce::String& name)
    {
        return name.replaceCharacters (juce::CharPointer_UTF8 ("\xc3\x81\xc3\x89\xc3\x8d\xc3\x93\xc3\x9a"), "AEIOU");
    };
    for (const auto& skin : look::skins())
    {
        const juce::String name (juce::CharPointer_UTF8 (skin.name));
        if (folded (name) == folded (typed))
            return name;
    }
    return typed;
}

int mixerNamed (const juce::String& name, int current)
{
    const auto upper = name.toUpperCase();
    if (upper == "CLASSIC") return 0;
    if (upper == "ROTARY") return 1;
    if (upper == "TUBO") return 2;
    return current;
}

} // namespace

Options parse (const juce::StringArray& tokens, int flagIndex, const juce::File& base)
{
    Options o;
    o.output = base.getChildFile (tokens[flagIndex + 1]);
    o.dig = tokens.contains ("--dig");
    juce::Array<int> numbers;

    for (int i = flagIndex + 2; i < tokens.size(); ++i)
    {
        const auto& token = tokens[i];
        if (token == "--mixer" || token == "--skin" || token == "--library")
        {
            if (i + 1 >= tokens.size() || isOption (tokens[i + 1]))
            {
                o.warnings.add (token + " needs a value: ignored");
                continue;
            }
            const auto value = tokens[++i];
            if (token == "--mixer")
                o.mixerType = mixerNamed (value, o.mixerType);
            else if (token == "--skin")
                o.skin = skinSpelling (capitals (value));
            else if (const auto refusal = Library::folderRefusal (base.getChildFile (value).getFullPathName());
                     refusal.isNotEmpty())
                o.warnings.add ("--library: " + refusal);
            else
                o.library = base.getChildFile (value);
        }
        else if (token == "--sides")
            o.sides = true;
        else if (token == "--dig")
            continue;
        else if (isOption (token))
            o.warnings.add ("unknown option " + token + ": ignored");
        else if (isNumber (token))
            numbers.add (numberOf (token));
        else if (o.tracks.size() < 4)
            o.tracks.add (base.getChildFile (token));
    }

    if (numbers.size() >= 2)
    {
        o.width = juce::jlimit (kMinWidth, kMaxWidth, numbers[0]);
        o.height = juce::jlimit (kMinHeight, kMaxHeight, numbers[1]);
    }
    return o;
}

} // namespace corandel::snapshot
