/*
 * Starts the program: JUCE's macro supplies main, which runs CorandelApplication.
 */
#include "app/CorandelApplication.h"

START_JUCE_APPLICATION (corandel::CorandelApplication)
