#pragma once

#include "library/FileWriter.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>

namespace corandel
{

// The settings file, written on a writer thread of its own: each change
// posts a write of the values as they are when it runs (the newest win), so
// the message thread never waits for the disk's sync, and JUCE's own timed
// save never runs. The text is the one JUCE writes. flush() and the
// destructor wait until the last change is on disk.
class SettingsFile : public juce::PropertiesFile,
                     private juce::AsyncUpdater
{
public:
    SettingsFile (const juce::File& file, const Options& options);
    ~SettingsFile() override;

    void flush();
    // A write that failed (the file on disk stays as it was), told on the
    // message thread; the next change tries again.
    std::function<void (const juce::String&)> onFailure;

    // The file's text for these values, as juce::PropertiesFile writes it.
    static juce::String textFor (const juce::StringPairArray& values);
    // How many writes have run (tests).
    int writes() const { return writer.jobsRun(); }

protected:
    void propertyChanged() override;

private:
    void handleAsyncUpdate() override;
    juce::String writeNow();

    const juce::File target;
    const bool saving;
    FileWriter writer { [this] { triggerAsyncUpdate(); } };
};

} // namespace corandel
