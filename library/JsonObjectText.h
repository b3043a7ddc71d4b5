#pragma once

#include <juce_core/juce_core.h>

namespace corandel
{

// Writes a JSON object member by member, laid out exactly as JUCE's
// multi-line writer lays out a DynamicObject at `indent`, without building
// one: a DynamicObject of thousands of members costs quadratic time.
class JsonObjectText
{
public:
    JsonObjectText (juce::OutputStream& out, int indent);   // writes the opening brace

    void add (const juce::String& name, juce::DynamicObject& value);
    void close();   // writes the closing brace

private:
    juce::OutputStream& out;
    int indent;
    bool empty = true;
};

} // namespace corandel
