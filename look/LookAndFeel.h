#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "look/Fonts.h"
#include "look/Lamps.h"
#include "look/Palette.h"

namespace corandel::look
{
// The program's one look and feel. Its state lives in the look statics (skin
// list and index, typefaces), so apply() after a skin change is all it needs.
class LookAndFeel : public juce::LookAndFeel_V4
{
public:
    // Brings the embedded typefaces into use, makes the text face the default
    // sans-serif face and applies the current skin.
    LookAndFeel();
    ~LookAndFeel() override;

    // Copies the current palette into the colour ids the standard controls read.
    void apply();
};
} // namespace corandel::look
