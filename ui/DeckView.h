#pragma once

#include "control/Router.h"
#include "engine/Engine.h"
#include "intake/Analysis.h"
#include "library/Library.h"
#include "ui/DeckViewLayout.h"
#include "ui/Drawn.h"
#include "ui/Knob.h"
#include "ui/Overview.h"
#include "ui/Platter.h"
#include "ui/ScrollingWave.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace corandel::ui
{
// A text button that reports going down and coming up again.
class HoldButton : public juce::TextButton
{
public:
    explicit HoldButton (const juce::String& text = {}) : juce::TextButton (text) {}

    bool hitTest (int, int) override { return true; }
    void buttonStateChanged() override;

    std::function<void()> onPress, onRelease;
    bool down = false;
};

// A button whose click hears the modifiers of the click itself. On X11 the
// right button is gone from ModifierKeys::currentModifiers by the time a
// click is delivered, so a right-click can only be told from these.
class ModifierButton : public juce::TextButton
{
public:
    explicit ModifierButton (const juce::String& text) : juce::TextButton (text) {}

    void clicked (const juce::ModifierKeys& mods) override
    {
        if (onClickWith)
            onClickWith (mods);
    }

    std::function<void (const juce::ModifierKeys&)> onClickWith;
};

// The panel of one deck: its transport, sync, loop and pad controls, TEMPO
// and NUDGE, the channel's GAIN and ON, and loading by drag and drop. Every
// control acts at once through Engine::send, a MixerParams field or the
// router's pad mode; what the controls show comes back from the engine.
class DeckView : public juce::Component,
                 public juce::DragAndDropTarget,
                 public juce::FileDragAndDropTarget,
                 public juce::TooltipClient
{
public:
    DeckView (Engine& engine, Router& router, int deck);
    // Waits for a SNAP still listening: its worker reads nothing of the panel,
    // but must not outlive the program's threads.
    ~DeckView() override;

    // Called by the main window on every second tick.
    void refresh();
    void padPressed (int pad, bool down, bool shift);
    void nudgeTick();
    void syncMenu();
    juce::PopupMenu syncMenuItems() const;
    // The sync menu's completion; nothing for a dismissed menu or a gone panel.
    static void syncChosen (juce::Component::SafePointer<DeckView> panel, int result);
    // The beat-grid tools; each edit ends in one report through onGridChanged.
    void gridBack();
    bool lockGrid();
    void snapGrid();
    void tapped();
    void gridSaid();

    void resized() override;
    void paint (juce::Graphics&) override;
    void visibilityChanged() override;
    void mouseUp (const juce::MouseEvent& e) override;
    juce::String getTooltip() override;

    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    void itemDragEnter (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void fileDragEnter (const juce::StringArray&, int, int) override;
    void fileDragExit (const juce::StringArray&) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    std::function<void (const juce::File&, bool shift)> onLoad;
    std::function<void (int pad, double seconds)> onHotCueCleared;
    std::function<void (double bpm, double firstBeat)> onGridChanged;
    std::function<void (const juce::String&)> onSay;
    std::function<Tags (const juce::File&)> tagsFor;

    Engine& engine;
    Router& router;
    const int deck;

    Overview overview;
    ScrollingWave wave;
    Platter platter;
    juce::Slider tempo;
    juce::TextButton range { "8%" };
    ModifierButton sync { "SYNC" }, master { "MASTER" };
    juce::TextButton on { "ON" };
    Knob gain;
    bool shortSync = false;
    HoldButton cue { "CUE" }, nudgeDown { "-" }, nudgeUp { "+" };
    double nudgeStart = 0;
    int nudgeDir = 0;
    juce::TextButton play { "PLAY" }, quantize { "Q" }, vinyl { "VINYL" }, keyLock { "KEY" };
    std::array<juce::TextButton, 4> modeButtons;
    std::array<HoldButton, 8> pads;
    juce::TextButton loopIn { "IN" }, loopOut { "OUT" }, loopHalf { "1/2" }, loop4 { "4 BEATS" },
        loopDouble { "x2" }, reloop { "RELOOP" };
    juce::TextButton gridEarlier { "<" }, gridLater { ">" }, gridHalf { "/2" }, gridDouble { "x2" };
    juce::TextButton tap { "TAP" }, snap { "SNAP" };
    bool snapping = false;
    bool gridEdit = false;
    std::vector<double> taps;
    bool compact = false;
    juce::Rectangle<int> headerArea, gridLabel, tempoText;
    bool dragOver = false;
    bool lastAudible = false;
    juce::String loading;
    int lastMode = -1;
    double loopBeats = 0;
    std::array<double, 8> hotSeen { -2, -2, -2, -2, -2, -2, -2, -2 };

    DeckLayout layout;
    // The loaded header's parts as paint draws them; nothing without a track.
    std::optional<HeaderTexts> headerTexts() const;
    // The header from the end of the GAIN place to its right end.
    juce::Rectangle<int> headerRoom() const;
    // The high-resolution millisecond clock NUDGE and TAP measure with.
    std::function<double()> clock = [] { return juce::Time::getMillisecondCounterHiRes(); };
    // What SNAP fits the grid with, on its worker thread (tests stub it).
    using Snapper = std::function<double (const juce::AudioBuffer<float>&, double sampleRate, double bpm,
                                          double first, double& newBpm, double& newFirst)>;
    Snapper snapper = analysis::snapGrid;
    // The mouse position the GRID label's tooltip is asked for (tests set it).
    std::function<juce::Point<float>()> mouseAt;

private:
    const DeckStatus& status() const;
    void send (Cmd kind, double value = 0, int index = 0);
    void buildViews();
    void buildTransport();
    void buildSwitches();
    void buildPads();
    void buildLoopRow();
    void buildGridRow();
    void nudgePressed (int dir);
    void nudgeReleased();
    void load (const juce::File& file);
    void say (const juce::String& text);
    juce::String deckText() const;

    // Beat-grid tools (DeckViewGrid.cpp).
    struct SnapResult
    {
        std::shared_ptr<const Track> track;
        double bpm, first, newBpm, newFirst, fit;
    };
    void gridButton (Cmd kind, double value, double shiftValue);
    void showGridButtons (bool show);
    bool gridButtonHeld() const;
    void report();
    static void snapArrived (juce::Component::SafePointer<DeckView> panel, const SnapResult& result);

    // Drawing (DeckViewPaint.cpp).
    void paintStill (juce::Graphics& g);
    void paintGround (juce::Graphics& g, bool audible);
    std::array<juce::Rectangle<int>, 5> wellAreas() const;
    void paintWells (juce::Graphics& g, const std::array<juce::Rectangle<int>, 5>& wells);
    struct Still
    {
        juce::Image image;
        float scale = 0;
        int skin = -1, generation = -1;
        std::array<juce::Rectangle<int>, 5> wells {};
        bool audible = false, dragOver = false;
        juce::Rectangle<int> size;
    } still;
    void paintHeader (juce::Graphics& g);
    void paintLoaded (juce::Graphics& g, const Track& track, const HeaderTexts& parts);
    void paintTempoText (juce::Graphics& g);
    void paintGridLabel (juce::Graphics& g);
    void paintLockedHint (juce::Graphics& g);

    // Refresh (DeckViewRefresh.cpp): the header, tempo text and GRID label
    // repaint only when what they would draw differs from what they drew.
    using HeaderSignature = Drawn<14>::Values;
    HeaderSignature headerSignature() const;
    Drawn<14> headerDrawn;
    Drawn<4> tempoDrawn;
    Drawn<6> gridDrawn;
    void refreshButtons();
    void refreshTempo();
    void refreshPads();

    // The report of the last grid edit waits here; held grid buttons hold it
    // back until they are let go, so one hold is one report.
    struct ReportTimer : juce::Timer
    {
        std::function<void()> fire;
        void timerCallback() override { fire(); }
    } reportTimer;
    std::thread snapWorker;

    // The pad mode each pad went down in: its release acts in that mode, so
    // a roll always ends and a hot-cue preview always returns.
    std::array<int, 8> pressedMode { -1, -1, -1, -1, -1, -1, -1, -1 };
};

// The text a dropped library row stands for, as a file to load: only an
// absolute path to an existing file counts.
juce::File droppedFile (const juce::String& text);
} // namespace corandel::ui
