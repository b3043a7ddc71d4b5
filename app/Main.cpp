#include <juce_gui_basics/juce_gui_basics.h>

// Placeholder start-up until the application shell lands: a plain window.
class CorandelPlaceholderApp : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "TARN VARGENTO"; }
    const juce::String getApplicationVersion() override { return "0.1.0"; }
    bool moreThanOneInstanceAllowed() override { return false; }

    void initialise (const juce::String&) override
    {
        window = std::make_unique<juce::DocumentWindow> ("TARN VARGENTO", juce::Colours::black,
                                                         juce::DocumentWindow::allButtons);
        window->setUsingNativeTitleBar (true);
        window->centreWithSize (1440, 920);
        window->setVisible (true);
    }

    void shutdown() override { window = nullptr; }
    void systemRequestedQuit() override { quit(); }

private:
    std::unique_ptr<juce::DocumentWindow> window;
};

START_JUCE_APPLICATION (CorandelPlaceholderApp)
