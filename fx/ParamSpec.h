#pragma once

#include <juce_core/juce_core.h>

namespace tarn
{

// One row of an effect engine's parameter table: element i of the engine's
// flat float parameter array is described by row i. Only kind, min, max and
// defaultValue (and the number of choices) are read at run time; the texts
// describe the parameter.
struct ParamSpec
{
    enum Kind : int
    {
        kReal = 0,    // continuous, min..max
        kInteger = 1, // whole number, min..max
        kToggle = 2,  // 0 off, 1 on
        kChoice = 3   // index into choices
    };

    juce::String id;
    juce::String label;
    juce::String unit;
    int kind = kReal;
    float min = 0;
    float max = 1;
    float defaultValue = 0;
    float centre = 0; // marks the middle of a skewed control's travel; 0 when linear
    juce::StringArray choices;
};

// Row builders shared by the engines' tables.
namespace rows
{
inline ParamSpec real (const char* id, const char* label, float min, float max, float defaultValue,
                       const char* unit = "", float centre = 0)
{
    ParamSpec row;
    row.id = id;
    row.label = label;
    row.unit = unit;
    row.kind = ParamSpec::kReal;
    row.min = min;
    row.max = max;
    row.defaultValue = defaultValue;
    row.centre = centre;
    return row;
}

inline ParamSpec choice (const char* id, const char* label, const juce::StringArray& choices, int index)
{
    ParamSpec row;
    row.id = id;
    row.label = label;
    row.kind = ParamSpec::kChoice;
    row.min = 0;
    row.max = (float) (choices.size() - 1);
    row.defaultValue = (float) index;
    row.choices = choices;
    return row;
}

inline ParamSpec toggle (const char* id, const char* label, bool on)
{
    ParamSpec row;
    row.id = id;
    row.label = label;
    row.kind = ParamSpec::kToggle;
    row.min = 0;
    row.max = 1;
    row.defaultValue = on ? 1.0f : 0.0f;
    return row;
}
} // namespace rows

} // namespace tarn
