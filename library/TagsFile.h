#pragma once

#include "library/Library.h"

#include <map>
#include <memory>

namespace corandel
{

// The tags file's text, laid out exactly as JUCE's multi-line JSON writer
// lays it out, but built in one pass: a JSON object of thousands of tracks
// made property by property costs quadratic time.
juce::String tagsFileText (const std::map<juce::String, Tags>& tags, const juce::StringArray& customMoods);

juce::var tagsToVar (const Tags& tags);
juce::var jsonArrayOf (const juce::StringArray& texts);

} // namespace corandel
