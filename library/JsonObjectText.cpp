#include "library/JsonObjectText.h"

namespace corandel
{
namespace
{
    constexpr int kIndentStep = 2;        // JUCE's writer indents each level by two
    constexpr int kDecimalPlaces = 15;    // and writes doubles with up to 15 decimals
}

JsonObjectText::JsonObjectText (juce::OutputStream& o, int i) : out (o), indent (i)
{
    out << "{" << juce::newLine;
}

void JsonObjectText::add (const juce::String& name, juce::DynamicObject& value)
{
    if (! empty)
        out << "," << juce::newLine;
    empty = false;
    out.writeRepeatedByte (' ', (size_t) (indent + kIndentStep));
    out << "\"" << juce::JSON::escapeString (name) << "\": ";
    value.writeAsJSON (out, indent + kIndentStep, false, kDecimalPlaces);
}

void JsonObjectText::close()
{
    if (! empty)
        out << juce::newLine;
    out.writeRepeatedByte (' ', (size_t) indent);
    out << "}";
}

} // namespace corandel
