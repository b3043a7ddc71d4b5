#pragma once

#include "browser/LibraryView.h"
#include "control/Router.h"
#include "library/Library.h"
#include "ui/ControllerView.h"
#include "ui/DeckView.h"
#include "ui/MixerView.h"
#include "ui/ScrollingWave.h"
#include "window/MainLayout.h"
#include "window/ThanksPage.h"
#include "window/UndoSteps.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace corandel
{
class Engine;
class Library;
class DigWindow;

// The views of the window, each in one place. Until a view is built its
// place holds a stand-in of the same shape; replacing one is a one-line change.
using LaneWave = ui::ScrollingWave;
using DeckPanel = ui::DeckView;
using MixerPanel = ui::MixerView;
using LibraryBrowser = ui::LibraryView;
using ControllersPanel = ui::ControllerView;

// The content of the application window: owns every view, the header and its
// buttons, the tooltip window and the undo history, and wires the views to the
// engine, the library, the router and each other. Message thread only.
class MainComponent : public juce::Component,
                      public juce::DragAndDropContainer,
                      public juce::Timer,
                      public juce::TooltipClient
{
public:
    MainComponent (Engine&, Library&, Router&, juce::AudioDeviceManager&, juce::PropertiesFile& settings);
    ~MainComponent() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;
    bool keyPressed (const juce::KeyPress&) override;
    juce::String getTooltip() override;

    void setDecks (int n);
    void setSkin (int i);
    void setSideBrowsers (bool on);
    void showControllers (bool show);
    void showDig (bool on);
    void toggleDig();
    // The DIG browser's LISTEN: the same file seeks at once, another loads.
    void listenTo (const juce::File& file, double startFraction);
    void say (const juce::String& text);

    void saveState();
    void restoreState();
    void handleRouterUi (Router::Ui kind, int i, double x, const juce::String& text);
    void foldersChanged();
    void libraryChanged();

    // Puts a file on a deck: refused while the deck is audible; otherwise the
    // shown cue points are kept for the track they belong to, a user's load of
    // another file becomes an undo step "deck N", and the library decodes the
    // file. Only the newest load of a deck is applied when it completes.
    // startAt: seconds to start at, negative for the remembered cue.
    // restoring (the saved state at start-up): nothing said or marked played,
    // no cues kept, and an audible deck is skipped without a word.
    void loadTrack (const juce::File& file, int deck, bool undoable, double startAt, bool restoring = false);
    // Has the cue points the deck shows written into the cache of the track
    // they belong to (on the library's writer, only when they differ from
    // the file's); nothing while a load waits for the audio thread or for an
    // empty deck. The saved state keeps its decks' cues through this too.
    void keepCues (int deck);
    // A deck's grid report (after a grid edit): kept in the track's cache.
    void keepGrid (int deck, double bpm, double firstBeat);
    // Every second tick: a moved cue point becomes an undo step "cue N".
    void watchCues();
    // The edits the views report, each one undo step.
    void hotCueCleared (int deck, int pad, double seconds);
    void crateRemoved (int index);
    void editStep (const juce::String& name, std::function<void()> undo, std::function<void()> redo);
    void learnedStep (const juce::String& port, const std::vector<Binding>& before, const std::vector<Binding>& after);
    void forgetStep (const juce::String& port);
    // Ctrl+Z and Ctrl+Shift+Z.
    void takeBack();
    void applyAgain();
    // The MASTER box's menu: AUTO, then one item per shown deck.
    juce::PopupMenu masterMenu() const;
    // The menu's answer; nothing for a dismissed menu or a gone window.
    static void masterChosen (juce::Component::SafePointer<MainComponent> window, int result);

    // The status line's colour now: text while the message is fresh, else quiet.
    juce::Colour statusColour() const;
    juce::String statusText() const;
    juce::String tooltipAt (juce::Point<int> position) const;
    // The MASTER box's two texts and the CPU reading, as painted.
    juce::String masterLabel() const;
    juce::String masterReading() const;
    juce::String cpuReading() const;
    bool midiLampLit() const;
    // One item per skin (id = index + 1), the current one ticked.
    juce::PopupMenu skinMenu() const;

    // REC: starts recording the master into a new file, or stops and says
    // how long. The folder is Music / TARN CORANDEL / Recordings unless set;
    // the clock names the file.
    void toggleRecording();
    juce::File recordingFolder;
    std::function<juce::Time()> clock = [] { return juce::Time::getCurrentTime(); };

    // LEARN on: the overlay over everything, waiting for a pick; off: the
    // router disarmed, the overlay hidden, the keyboard back to the window.
    void learn (bool on);
    class LearnOverlay;

    // The millisecond counter the status line and the MIDI lamp age by;
    // replaceable so their ageing can be checked.
    std::function<juce::uint32()> millis = [] { return juce::Time::getMillisecondCounter(); };

    static constexpr const char* kFourDecksTip = "4 decks on the screen: 1 over 3 on the left, 2 over 4 on the right";
    static constexpr const char* kHiddenDecksTip = "DECK 3 / 4 PLAYING HIDDEN: CLICK TO SHOW THEM";
    static constexpr int kStatusMinimum = 360;
    static constexpr int kFreshMs = 7999;

    int laneHeights[2] { 64, 56 };
    int laneDragStart = 0;
    juce::Rectangle<int> laneSplitter;
    double seenCue[4] { -1.0, -1.0, -1.0, -1.0 };
    int seenGridVersion[4] { -1, -1, -1, -1 };
    juce::Component::SafePointer<juce::DialogWindow> audioDialog;
    Engine& engine;
    Library& library;
    Router& router;
    juce::AudioDeviceManager& deviceManager;
    juce::PropertiesFile& settings;
    std::array<std::unique_ptr<LaneWave>, 4> waves;
    std::array<std::unique_ptr<DeckPanel>, 4> decks;
    int deckCount = 2;
    MixerPanel mixer;
    LibraryBrowser browser;
    LibraryBrowser rightBrowser;
    LibraryBrowser digBrowser;
    std::unique_ptr<DigWindow> digWindow;
    juce::String listening;
    LibraryBrowser* activeBrowser = &browser;
    bool sideBrowsers = false;
    ControllersPanel controllers;
    std::unique_ptr<LearnOverlay> learnOverlay;
    tarn::thanks::Page thanks { "TARN VARGENTO" };
    juce::TextButton recButton { "REC" }, controllersButton { "CONTROLLERS" }, audioButton { "AUDIO" },
        thanksButton { "THANK YOU" }, twoDecksButton { "2 DECKS" }, fourDecksButton { "4 DECKS" },
        sideBrowsersButton { "SIDE BROWSERS" }, skinButton { "SKIN" }, digButton { "DIG" };
    juce::TooltipWindow tooltips { this, 600 };
    juce::UndoManager undoManager { 30000, 30 };
    History history { undoManager };
    // Per deck: the number of its newest load; an older completion is dropped.
    std::array<int, 4> loadRequests {};
    // Where a load is decoded: the library's loader, or a test's stand-in.
    std::function<void (const juce::File&, Library::LoadCallback)> startLoad;
    juce::String status;
    juce::uint32 statusTime = 0;
    juce::Rectangle<int> wordmarkArea, statusArea, midiLampArea, masterArea;
    int ticks = 0;
    ui::Drawn<3> lampDrawn, statusDrawn;
    ui::Drawn<4> masterDrawn;
    bool hiddenDecksPlaying = false;
    bool controllersShown = false;

private:
    void setUpButtons();
    void wireViews();
    void wirePreview();
    void stopPreview();
    void wireSteps();
    bool escape();
    void toggleBrowserFocus();
    void showMasterMenu();
    void loadDone (int deck, int request, const juce::File& file, double startAt, bool restoring,
                   std::shared_ptr<const Track> track, const TrackMemory& memory, const juce::String& error);
    void markPlayed (const juce::File& file);
    bool deckAudible (int deck) const;
    // A recording ends when the sound card changes rate: its file keeps the first.
    void watchRecording();
    void finishRecording (const juce::String& before);
    void readArrangement();
    void showSkinMenu();
    void openAudioDialog();
    void openCredits();
    int& currentLaneHeight() { return laneHeights[deckCount == 4 ? 1 : 0]; }
    int laneHeightLimit() const { return deckCount == 4 ? 150 : 220; }
    void writeLaneHeights();
    void refreshHeaderTexts();
    // The states the timing line follows (CORANDEL_TIMING=1).
    void printStates();
    void repaintHeaderAreas();
    void refreshFourDecks();
    void paintMaster (juce::Graphics&);
    void paintMidiLampAndCpu (juce::Graphics&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};

} // namespace corandel
