/*
 * Drives MixerView without painting for the most part: moves its controls and reads engine.params,
 * or writes engine.params and reads the controls after a refresh. The two directions meet in those
 * shared atomic fields, so a controller and the user's hand act on the same values. The fixture
 * gives every test a laid-out two-deck view. Clicks are made by calling the handlers directly,
 * except in the last test, which needs real mouse state and so a window. What the view shows may
 * lag behind a field until refresh, setDecks or modelChosen runs, and several tests pin down which
 * of these brings it up to date.
 */
#include "look/LookAndFeel.h"
#include "look/SkinFixture.h"
#include "support/QuietX.h"
#include "support/ViewTestSupport.h"
#include "ui/Learnable.h"
#include "ui/MixerView.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace corandel;
using ui::MixerView;

class MixerViewTest : public look::test::GuiSkinTest
{
protected:
    MixerViewTest()
    {
        // The look comes first so that the view is built with it. The size is set before setDecks,
        // which then has a real area to lay the strips out in.
        juce::LookAndFeel::setDefaultLookAndFeel (&lf);
        view = std::make_unique<MixerView> (engine);
        view->setSize (354, 520);
        view->setDecks (2);
    }

    ~MixerViewTest() override
    {
        // The view goes before the default look is cleared and lf is destroyed, so no component
        // outlives the look it draws with.
        view.reset();
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    }

    // Counts from 0. All four strips exist even while two decks are shown, so a test may reach a
    // hidden one.
    MixerView::Channel& ch (int c) { return *view->channels[(size_t) c]; }
    MixerParams& p() { return engine.params; }

    // A double-click as JUCE's slider takes it.
    static void doubleClick (juce::Slider& s)
    {
        const auto centre = s.getLocalBounds().getCentre().toFloat();
        // Calls the slider's handler directly, with no press or release before it. JUCE then sets
        // the double-click return value and notifies the listeners, which is how the default
        // reaches the field.
        s.mouseDoubleClick (test::mouseOn (s, centre, centre));
    }

    look::LookAndFeel lf;
    Engine engine;
    std::unique_ptr<MixerView> view;
};

// Every control, moved by the user, lands in its field; a double-click brings
// the knob's default back and writes it too.
TEST_F (MixerViewTest, EveryKnobAndSliderWritesItsFieldAndDoubleClickWritesTheDefault)
{
    // Runs over four channels although the view shows two: the hidden strips must be wired to
    // their own fields as well.
    for (int c = 0; c < 4; ++c)
    {
        auto& f = p().channels[c];
        struct Case { juce::Slider* slider; std::atomic<float>* field; double value, defaultValue; };
        // Each value differs from its default, so both the move and the return are seen as
        // changes. LEVEL, for example, goes to 0.3 and then back to 1.0.
        const Case cases[] {
            { &ch (c).trim.slider, &f.trim, 7.5, 0.0 },
            { &ch (c).hi.slider, &f.hi, 0.01, 0.5 },
            { &ch (c).mid.slider, &f.mid, 0.9, 0.5 },
            { &ch (c).low.slider, &f.low, 0.0, 0.5 },
            { &ch (c).filter.slider, &f.filter, -0.6, 0.0 },
            { &ch (c).fx.slider, &f.fx, 0.7, 0.0 },
            { &ch (c).level.slider, &f.fader, 0.3, 1.0 },
        };
        for (const auto& k : cases)
        {
            // The synchronous notification runs the handler before setValue returns. With an
            // asynchronous one the field would still hold the old value on the next line.
            k.slider->setValue (k.value, juce::sendNotificationSync);
            // The field is a float and the table holds doubles, so the expected value is narrowed
            // first; 0.01 as a double and as a float are not the same number.
            EXPECT_FLOAT_EQ (k.field->load(), (float) k.value) << c;
            doubleClick (*k.slider);
            EXPECT_DOUBLE_EQ (k.slider->getValue(), k.defaultValue) << c;
            EXPECT_FLOAT_EQ (k.field->load(), (float) k.defaultValue) << c;
        }

        // the fader writes the same field as LEVEL and has no double-click default
        ch (c).fader.setValue (0.25, juce::sendNotificationSync);
        // The double-click on LEVEL has just left 1.0 in this field, so 0.25 can only come from
        // the fader.
        EXPECT_FLOAT_EQ (f.fader.load(), 0.25f);
        EXPECT_FALSE (ch (c).fader.isDoubleClickReturnEnabled());
    }

    struct Case { juce::Slider* slider; std::atomic<float>* field; double value, defaultValue; };
    const Case globals[] {
        { &view->master.slider, &p().master, 0.3, 0.8 },
        { &view->cueMix.slider, &p().phonesMix, 0.6, 0.0 },
        { &view->phones.slider, &p().phones, 0.2, 0.7 },
        { &view->drive.slider, &p().drive, 0.9, 0.35 },
        { &view->xfader, &p().xfader, 0.1, 0.5 },
    };
    // The same round trip for the controls that belong to no channel. The crossfader returns to
    // 0.5, its middle.
    for (const auto& k : globals)
    {
        k.slider->setValue (k.value, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (k.field->load(), (float) k.value);
        doubleClick (*k.slider);
        EXPECT_FLOAT_EQ (k.field->load(), (float) k.defaultValue);
    }
}

TEST_F (MixerViewTest, ButtonsToggleTheirFieldsAndTheAssignmentSteps)
{
    for (int c = 0; c < 4; ++c)
    {
        auto& f = p().channels[c];
        // Calling onClick does not flip the button's own toggle state, and no refresh runs between
        // the two calls. The handler therefore has to turn the field round by itself: false, true,
        // false.
        ch (c).cue.onClick();
        EXPECT_TRUE (f.cue.load());
        ch (c).cue.onClick();
        EXPECT_FALSE (f.cue.load());
        // Automatic gain starts switched on, so one click gives false.
        ch (c).autoGain.onClick();
        EXPECT_FALSE (f.autoGain.load());
    }

    // defaults -1, +1, 0, 0: A -> THRU, B -> A, THRU -> B
    const int expected[] { 0, -1, 1, 1 };
    for (int c = 0; c < 4; ++c)
    {
        ch (c).side.onClick();
        EXPECT_EQ (p().channels[c].side.load(), expected[c]) << c;
    }
    // and the whole cycle, from a stored +5 too
    p().channels[0].side = 5;
    // A stored 5 is treated like +1 and steps to -1, after which the cycle runs on as usual: 5,
    // -1, 0, 1, -1. A value out of range thus mends itself on the first click.
    for (int next : { -1, 0, 1, -1 })
    {
        ch (0).side.onClick();
        EXPECT_EQ (p().channels[0].side.load(), next);
    }

    view->curve.onClick();
    EXPECT_TRUE (p().sharp.load());
    view->split.onClick();
    EXPECT_TRUE (p().split.load());
    view->split.onClick();
    EXPECT_FALSE (p().split.load());
}

TEST_F (MixerViewTest, EffectPickStoresItsIndexAndLeavesFxOnAlone)
{
    // Switched off beforehand, so a pick that also turned the effects on would be noticed.
    p().fxOn = false;
    // 0 comes last, so that storing it is a real change and not the value that was there from the
    // start.
    for (int i : { 3, 1, 2, 0 })
    {
        view->fxButtons[(size_t) i].onClick();
        EXPECT_EQ (p().fxType.load(), i);
        EXPECT_FALSE (p().fxOn.load());
    }
    view->fxButtons[2].onClick();
    // The label dates from the setDecks call in the fixture, made while the effects were still on.
    // The click has stored 2 without touching it.
    EXPECT_EQ (ch (0).fx.name, "KIVO");   // the labels follow on the next refresh
    view->refresh();
    EXPECT_EQ (ch (0).fx.name, "FX OFF");
    // The picked button is lit even with the effects off: it follows fxType, while the knob's
    // label looks at fxOn first.
    EXPECT_TRUE (view->fxButtons[2].getToggleState());
    EXPECT_FALSE (view->fxButtons[0].getToggleState());
}

TEST_F (MixerViewTest, ModelMenuTicksTheCurrentModelAndItsResultLaysOutAtOnce)
{
    // Menu IDs are the model number plus one, because JUCE returns 0 for a menu closed without a
    // choice. Model 2 is therefore the item with ID 3.
    p().mixerType = 2;
    std::vector<std::pair<int, bool>> items;
    bool header = false;
    const auto menu = view->modelMenu();
    // The iterator also walks over the section header, which is not a choice, so it is kept out of
    // the list of items.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSectionHeader)
            header = item.text == "MIXER";
        else
            items.push_back ({ item.itemID, item.isTicked });
    }
    EXPECT_TRUE (header);
    EXPECT_EQ (items, (std::vector<std::pair<int, bool>> { { 1, false }, { 2, false }, { 3, true } }));

    p().mixerType = 0;
    view->refresh();
    // Result 2 means model 1. No refresh is called after it here, so the new text and the swap of
    // fader for LEVEL must have happened inside modelChosen.
    MixerView::modelChosen (view.get(), 2);
    EXPECT_EQ (p().mixerType.load(), 1);
    EXPECT_EQ (view->typeButton.getButtonText(), "MIXER: ROTARY");
    EXPECT_TRUE (ch (0).level.isVisible());
    EXPECT_FALSE (ch (0).fader.isVisible());

    MixerView::modelChosen (view.get(), 0);   // dismissed
    EXPECT_EQ (p().mixerType.load(), 1);

    auto gone = std::make_unique<MixerView> (engine);
    // The safe pointer turns null when the view is deleted. The deleted view used the same engine,
    // so a late result of 3 that was still obeyed would show up as model 2.
    juce::Component::SafePointer<MixerView> late (gone.get());
    gone.reset();
    MixerView::modelChosen (late, 3);   // a menu that outlived its panel
    EXPECT_EQ (p().mixerType.load(), 1);
}

TEST_F (MixerViewTest, EachModelShowsItsControlsInTheRefreshThatSeesIt)
{
    for (int count : { 2, 4 })
    {
        view->setDecks (count);
        // Starting from model 0, this order makes each of the six possible changes between two
        // models once: 0 to 1, 1 to 0, 0 to 2, 2 to 1, 1 to 2, 2 to 0. A control left over from
        // one particular predecessor is caught that way.
        for (int type : { 1, 0, 2, 1, 2, 0 })
        {
            p().mixerType = type;
            // One refresh only. A layout that caught up on the following refresh would fail the
            // checks below.
            view->refresh();
            const bool rotary = type == 1, tubo = type == 2;
            EXPECT_EQ (view->typeButton.getButtonText(), juce::String ("MIXER: ") + mixerTypeName (type));
            for (int c = 0; c < 4; ++c)
            {
                // The deck count rules over the model: a strip past the count shows neither fader
                // nor LEVEL.
                const bool shown = c < count;
                EXPECT_EQ (ch (c).fader.isVisible(), shown && ! rotary) << count << " " << type << " " << c;
                EXPECT_EQ (ch (c).side.isVisible(), shown && ! rotary);
                EXPECT_EQ (ch (c).level.isVisible(), shown && rotary);
                EXPECT_EQ (ch (c).trim.isVisible(), shown);
                EXPECT_EQ (ch (c).meter.isVisible(), shown);
            }
            EXPECT_EQ (view->xfader.isVisible(), ! rotary);
            EXPECT_EQ (view->curve.isVisible(), ! rotary);
            EXPECT_EQ (view->drive.isVisible(), tubo);
            EXPECT_EQ (view->tubeArea.isEmpty(), ! tubo);
            EXPECT_TRUE (view->split.isVisible());
            // Being visible is not enough, as a component without bounds would still pass. LEVEL
            // must also have been given its place in this same refresh.
            if (rotary)
                EXPECT_FALSE (ch (0).level.getBounds().isEmpty());
        }
    }
}

TEST_F (MixerViewTest, FxLabelAndAlphaForTheFourSwitchStates)
{
    p().fxType = 1;
    // The label and the alpha follow different rules. fxOn comes first for the label: off reads FX
    // OFF whatever the channel does, and NOT SENT appears only with the effects on. The alpha
    // looks at fxEnabled alone, so an unsent channel is dimmed in both cases.
    struct Case { bool on, enabled; const char* label; float alpha; };
    for (const auto& k : { Case { true, true, "TOLVERIA", 1.0f }, Case { true, false, "NOT SENT", 0.45f },
                           Case { false, true, "FX OFF", 1.0f }, Case { false, false, "FX OFF", 0.45f } })
    {
        p().fxOn = k.on;
        p().channels[1].fxEnabled = k.enabled;
        view->refresh();
        EXPECT_EQ (ch (1).fx.name, k.label);
        // a component keeps its alpha as the nearest byte: 0.45 is 115
        EXPECT_EQ (std::lround (ch (1).fx.getAlpha() * 255), std::lround (k.alpha * 255));
        EXPECT_EQ (ch (0).fx.name, k.on ? "TOLVERIA" : "FX OFF");   // channel 0 stays sent
        EXPECT_FLOAT_EQ (ch (0).fx.getAlpha(), 1.0f);
    }
    // The last case left the effects off, and the label would then read FX OFF for any type.
    p().fxOn = true;
    p().fxType = 9;   // clamped
    view->refresh();
    // The type 9 is read as 3, the index of the last effect, and the label takes that effect's
    // name.
    EXPECT_EQ (ch (0).fx.name, "SKELM");
}

TEST_F (MixerViewTest, MetersHoldThePeakFor25RefreshesThenDecay)
{
    p().peak[0] = 0.5f;
    p().masterPeak[1] = 0.5f;
    // This refresh takes the peak over and sets the hold to 25.
    view->refresh();
    // With the fields at zero, whatever the meter still shows from here on is its own fall.
    p().peak[0] = 0.0f;
    p().masterPeak[1] = 0.0f;
    float level = 0.5f;
    // The level falls from the first refresh on, by a factor of 0.82: 0.5, 0.41, 0.3362. The peak
    // stays at 0.5 all the while, as the hold runs down from 25 to 0.
    for (int k = 1; k <= 25; ++k)
    {
        view->refresh();
        level *= 0.82f;
        EXPECT_FLOAT_EQ (ch (0).meter.peak, 0.5f) << k;
        EXPECT_FLOAT_EQ (ch (0).meter.level, level) << k;
    }
    view->refresh();
    // The 26th refresh takes the hold to -1 and the peak starts to fall, by 0.93 each time: 0.465,
    // then 0.43245.
    EXPECT_FLOAT_EQ (ch (0).meter.peak, 0.5f * 0.93f);
    view->refresh();
    EXPECT_FLOAT_EQ (ch (0).meter.peak, 0.5f * 0.93f * 0.93f);
    // The counter is not stopped at zero; two refreshes past the hold leave it at -2.
    EXPECT_EQ (ch (0).meter.hold, -2);
    EXPECT_FLOAT_EQ (view->meterR.peak, 0.5f * 0.93f * 0.93f);
    // Only masterPeak[1] was written, so the left meter shows that the two sides are kept apart.
    EXPECT_FLOAT_EQ (view->meterL.peak, 0.0f);

    // a new peak at the held value starts the hold again
    p().peak[0] = ch (0).meter.peak;
    // The field now equals the held peak exactly, about 0.43245. Equal has to count as a new peak,
    // otherwise a steady tone would let its own mark sink.
    view->refresh();
    EXPECT_EQ (ch (0).meter.hold, 25);
}

TEST_F (MixerViewTest, LimitReadsTheReductionOnlyAboveHalfADecibel)
{
    EXPECT_EQ (ui::limitText (0.0f), "LIMIT");
    // Exactly 0.5 still gives the plain word; the figure starts just above it, shown to one
    // decimal place.
    EXPECT_EQ (ui::limitText (0.5f), "LIMIT");
    EXPECT_EQ (ui::limitText (0.51f), "LIMIT -0.5");
    EXPECT_EQ (ui::limitText (3.2f), "LIMIT -3.2");
    EXPECT_EQ (ui::limitText (12.0f), "LIMIT -12.0");

    // drawn in hot while it limits, in the quiet colour otherwise
    auto hotPixels = [&] (float reduction) {
        p().gainReduction = reduction;
        // Rendered without a refresh, so the paint reads gainReduction itself.
        const auto image = test::renderOffscreen (*view);
        int n = 0;
        const auto area = view->limitArea;
        // Counts the pixels that match the hot colour exactly. The blended edges of the letters do
        // not match, which is why a handful of solid pixels is enough for the check below.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += image.getPixelAt (x, y).withAlpha ((juce::uint8) 255) == look::pal().hot ? 1 : 0;
        return n;
    };
    EXPECT_EQ (hotPixels (0.5f), 0);
    EXPECT_GT (hotPixels (0.51f), 5);
}

TEST_F (MixerViewTest, RefreshShowsTheFieldsWhoeverWroteThem)
{
    // These writes go past the sliders, straight into the fields, as a controller or a loaded
    // setting might do it.
    auto& f = p().channels[1];
    f.trim = -6.0f;
    f.hi = 0.2f;
    f.mid = 0.7f;
    f.low = 0.01f;
    f.filter = 0.4f;
    f.fx = 0.3f;
    f.fader = 0.6f;
    f.cue = true;
    f.autoGain = false;
    f.side = 0;
    p().xfader = 0.9f;
    p().sharp = true;
    p().split = true;
    p().master = 0.5f;
    p().phonesMix = 0.25f;
    p().phones = 0.95f;
    p().drive = 0.6f;
    p().channels[3].hi = 0.1f;   // a hidden strip is left alone
    view->refresh();

    auto& c1 = ch (1);
    // The tolerance covers the step from float to double: 0.2f read as a double is about 3e-9 away
    // from 0.2.
    EXPECT_NEAR (c1.trim.slider.getValue(), -6.0, 1e-6);
    EXPECT_NEAR (c1.hi.slider.getValue(), 0.2, 1e-6);
    EXPECT_NEAR (c1.mid.slider.getValue(), 0.7, 1e-6);
    EXPECT_NEAR (c1.low.slider.getValue(), 0.01, 1e-6);
    EXPECT_NEAR (c1.filter.slider.getValue(), 0.4, 1e-6);
    EXPECT_NEAR (c1.fx.slider.getValue(), 0.3, 1e-6);
    EXPECT_NEAR (c1.fader.getValue(), 0.6, 1e-6);
    EXPECT_NEAR (c1.level.slider.getValue(), 0.6, 1e-6);   // hidden in CLASSIC, still following
    EXPECT_TRUE (c1.cue.getToggleState());
    EXPECT_FALSE (c1.autoGain.getToggleState());
    EXPECT_EQ (c1.side.getButtonText(), "THRU");
    // Channel 0 was not written, so it still shows its starting side and proves that the strips do
    // not share one.
    EXPECT_EQ (ch (0).side.getButtonText(), "A");
    EXPECT_NEAR (view->xfader.getValue(), 0.9, 1e-6);
    EXPECT_EQ (view->curve.getButtonText(), "SHARP");
    EXPECT_TRUE (view->split.getToggleState());
    EXPECT_NEAR (view->master.slider.getValue(), 0.5, 1e-6);
    EXPECT_NEAR (view->cueMix.slider.getValue(), 0.25, 1e-6);
    EXPECT_NEAR (view->phones.slider.getValue(), 0.95, 1e-6);
    EXPECT_NEAR (view->drive.slider.getValue(), 0.6, 1e-6);
    // The field holds 0.1, but the strip is hidden, so its knob still stands at the default.
    EXPECT_NEAR (ch (3).hi.slider.getValue(), 0.5, 1e-6);

    // nothing the refresh shows was written back
    EXPECT_FLOAT_EQ (f.fader.load(), 0.6f);
    EXPECT_FLOAT_EQ (p().xfader.load(), 0.9f);

    view->setDecks (4);
    // setDecks brings a newly shown strip up to date by itself; without that the knob would show
    // 0.5 until the next refresh.
    EXPECT_NEAR (ch (3).hi.slider.getValue(), 0.1, 1e-6);
    EXPECT_EQ (ch (2).side.getButtonText(), "THRU");
    EXPECT_EQ (ch (3).side.getButtonText(), "THRU");
}

TEST_F (MixerViewTest, LearnTagsLampsAndLabels)
{
    // Decks are numbered from 1 in the tags, so ch (2) carries 3. 0 marks a control that belongs
    // to no deck.
    struct Case { juce::Component* c; const char* action; int deck; };
    const Case cases[] {
        { &ch (2).trim.slider, "ch.trim", 3 },   { &ch (2).hi.slider, "ch.eq_hi", 3 },
        { &ch (2).mid.slider, "ch.eq_mid", 3 },  { &ch (2).low.slider, "ch.eq_lo", 3 },
        { &ch (2).filter.slider, "ch.filter", 3 }, { &ch (2).fx.slider, "ch.fx", 3 },
        { &ch (2).cue, "ch.cue", 3 },            { &ch (2).side, "ch.xf_assign", 3 },
        { &ch (2).fader, "ch.fader", 3 },        { &view->xfader, "xfader", 0 },
        { &view->master.slider, "master.level", 0 }, { &view->cueMix.slider, "hp.mix", 0 },
        { &view->phones.slider, "hp.level", 0 }, { &view->drive.slider, "mixer.drive", 0 },
    };
    for (const auto& k : cases)
    {
        EXPECT_EQ (k.c->getProperties()[ui::crelAction].toString(), k.action);
        EXPECT_EQ ((int) k.c->getProperties()[ui::crelDeck], k.deck) << k.action;
        // The pad property has to be absent, not merely zero.
        EXPECT_FALSE (k.c->getProperties().contains (ui::crelPad));
    }
    // LEVEL writes the same field as the fader, yet only the fader carries the tag for it.
    for (juce::Component* untagged : std::initializer_list<juce::Component*> {
             &ch (0).level.slider, &ch (0).autoGain, &view->curve, &view->split, &view->typeButton,
             &view->fxButtons[0] })
        EXPECT_FALSE (untagged->getProperties().contains (ui::crelAction));

    EXPECT_TRUE ((bool) ch (1).low.slider.getProperties()["kill"]);
    EXPECT_FALSE (ch (1).trim.slider.getProperties().contains ("kill"));
    EXPECT_EQ (look::lampOf (ch (2).cue, {}), look::deckColour (2));
    EXPECT_EQ (look::lampOf (ch (2).fader, {}), look::deckColour (2));
    EXPECT_EQ (look::lampOf (view->fxButtons[1], {}), look::pal().bright);
    EXPECT_EQ (look::lampOf (view->drive.slider, {}), look::pal().hot);
    // A channel meter's role is its index. The left master meter has 4, just past the channel
    // indices 0 to 3.
    EXPECT_EQ (ch (2).meter.role, 2);
    EXPECT_EQ (view->meterL.role, 4);
    EXPECT_EQ (view->fxButtons[3].getButtonText(), "SKELM");
    EXPECT_TRUE (view->fxButtons[1].getTooltip().startsWith ("TARN FX on every channel's FX knob - TOLVERIA: the canyon."));
}

// The user's hand wins over a controller moving the same field.
TEST_F (MixerViewTest, ControlsUnderTheMouseAreNotMovedByTheRefresh)
{
    // The test needs a native window, because isMouseButtonDown reads JUCE's own mouse source.
    // Calling mouseDown on the slider, as the other tests call their handlers, would not set that
    // state.
    if (! test::haveDisplay())
        GTEST_SKIP() << "needs a display (xvfb-run)";
    test::quietXErrors();

    view->addToDesktop (0);
    view->setVisible (true);
    auto* peer = view->getPeer();
    ASSERT_NE (peer, nullptr);
    const auto press = [&] (juce::Component& c, bool down) {
        // The window takes positions in the view's coordinates, so the control's centre is
        // converted first.
        const auto at = view->getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at,
                                down ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys(),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    };

    for (juce::Slider* held : { &ch (0).fader, &ch (0).hi.slider, &view->xfader })
    {
        press (*held, true);
        // If the press missed the slider, the rest of the pass would be about a control nobody
        // holds.
        ASSERT_TRUE (held->isMouseButtonDown());
        // Read after the press and not before, since pressing a linear slider may already move it
        // to the pointer.
        const double underHand = held->getValue();
        p().channels[0].fader = 0.1f;   // a controller moves them all
        p().channels[0].hi = 0.05f;
        p().xfader = 0.05f;
        view->refresh();
        EXPECT_DOUBLE_EQ (held->getValue(), underHand);

        // Once released, the control is free again, but it takes a further refresh to catch up
        // with the field.
        press (*held, false);
        view->refresh();
        EXPECT_NEAR (held->getValue(), held == &view->xfader ? 0.05 : (held == &ch (0).fader ? 0.1 : 0.05), 1e-6);
    }
    // The window is closed here, before the fixture destroys the view and the look.
    view->removeFromDesktop();
}
} // namespace
