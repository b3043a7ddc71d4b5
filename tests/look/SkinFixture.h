#pragma once

#include "look/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace corandel::look::test
{

// Puts the skin index back so tests don't leak a skin into each other.
class SkinTest : public ::testing::Test
{
protected:
    void TearDown() override { skinIndex() = 0; }
};

// The same, for tests whose components and look-and-feels need JUCE's GUI
// side running.
class GuiSkinTest : public SkinTest
{
protected:
    juce::ScopedJuceInitialiser_GUI gui;
};

} // namespace corandel::look::test
