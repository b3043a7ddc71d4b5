/*
 * Measures the cost of painting controls, the header's wordmark and browser rows into images in
 * memory, with no window. Each benchmark first calls lookAndFeel(), so that JUCE is up before any
 * image or component is made, then paints once untimed and repeats the same paint under a clock of
 * its own. All but one share timePaints; the comparison of two fonts keeps its own loop because it
 * times two paints a pass. Budgets are quoted in the labels and not enforced.
 */
#include "look/Fonts.h"
#include "look/LookAndFeel.h"
#include "look/Mark.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace
{
using namespace corandel::look;

constexpr float kPi = juce::MathConstants<float>::pi;

// The look and feel needs JUCE's GUI side and its typefaces; one for the run.
LookAndFeel& lookAndFeel()
{
    // Statics in one function are built in this order and destroyed in reverse, so JUCE outlives
    // the look and feel.
    static juce::ScopedJuceInitialiser_GUI gui;
    static LookAndFeel lf;
    return lf;
}

// Times one paint and prints it in the unit its budget is given in.
template <typename Paint>
void timePaints (benchmark::State& state, const char* what, double budget, double unitSeconds, const char* unit, Paint&& paint)
{
    // Typefaces, glyphs and whatever else is cached on first use are paid for here, outside the
    // timing.
    paint();
    double seconds = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        paint();
        seconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }
    // Average seconds per paint, then scaled to the unit: 0.05 s over 1,000 paints is 0.00005 s,
    // which a unitSeconds of 1e-6 turns into 50 us.
    const double each = seconds / (double) state.iterations() / unitSeconds;
    state.counters[std::string ("per_paint_") + unit] = each;
    state.SetLabel (std::string (what) + ": " + std::to_string (each) + " " + unit + " per paint (budget "
                    + std::to_string ((int) budget) + " " + unit + ")");
}

struct Knob
{
    // The slider is never shown; it carries the lamp colour and the bipolar property to the look
    // and feel, which receives it as an argument.
    Knob (juce::Colour lamp, bool bipolar)
    {
        slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        setLamp (slider, lamp);
        if (bipolar)
            slider.getProperties().set ("bipolar", true);
    }

    void paint (juce::Graphics& g, int x, int y, float pos)
    {
        // The sweep covers 1.6 pi, or 288 degrees, and its middle at 2 pi points straight up,
        // since JUCE measures these angles clockwise from the top.
        lookAndFeel().drawRotarySlider (g, x, y, 48, 48, pos, 1.2f * kPi, 2.8f * kPi, slider);
    }

    juce::Slider slider;
};

struct Button
{
    Button (const juce::String& text, juce::Colour lamp, bool lit) : button (text)
    {
        button.setSize (90, 28);
        button.setClickingTogglesState (true);
        button.setToggleState (lit, juce::dontSendNotification);
        setLamp (button, lamp);
    }

    void paint (juce::Graphics& g)
    {
        lookAndFeel().drawButtonBackground (g, button, {}, false, false);
        lookAndFeel().drawButtonText (g, button, false, false);
    }

    juce::TextButton button;
};

void oneKnob (benchmark::State& state)
{
    lookAndFeel();
    juce::Image image (juce::Image::ARGB, 48, 48, true);
    juce::Graphics g (image);
    Knob knob (pal().deck1, false);
    timePaints (state, "one 48 px knob", 100, 1e-6, "us", [&] { knob.paint (g, 0, 0, 0.63f); });
}

void oneLitButton (benchmark::State& state)
{
    lookAndFeel();
    juce::Image image (juce::Image::ARGB, 90, 28, true);
    juce::Graphics g (image);
    Button button ("SYNC", pal().deck2, true);
    timePaints (state, "one lit 90x28 button with text", 80, 1e-6, "us", [&] { button.paint (g); });
}

// A full window's worth of controls: 48 knobs and 96 buttons, half of them
// lit, each clipped to its bounds as a component is. The ground is filled
// once beforehand: the figure is the controls' own cost.
void fullPanel (benchmark::State& state)
{
    lookAndFeel();
    juce::Image image (juce::Image::RGB, 1600, 900, true);
    juce::Graphics g (image);

    std::vector<std::unique_ptr<Knob>> knobs;
    std::vector<std::unique_ptr<Button>> buttons;
    for (int i = 0; i < 48; ++i)
        knobs.push_back (std::make_unique<Knob> (deckColour (i % 4), i % 3 == 0));
    const char* labels[] { "PLAY", "CUE", "SYNC", "LOOP IN", "HOT CUE 1", "MASTER AUTO", "KEY LOCK", "SLIP" };
    for (int i = 0; i < 96; ++i)
        buttons.push_back (std::make_unique<Button> (labels[i % 8], deckColour (i % 4), i % 2 == 0));

    g.fillAll (pal().background);
    timePaints (state, "48 knobs and 96 buttons on 1600x900", 8, 1e-3, "ms", [&] {
        for (int i = 0; i < 48; ++i)
        {
            // Restores origin and clip at the end of each pass; without it the offsets would add
            // up and the clip regions would shrink to nothing.
            juce::Graphics::ScopedSaveState cell (g);
            // Sixteen to a row: knob 17 falls in column 1 of row 1, both counted from zero, at x
            // 116 and y 160.
            g.setOrigin (20 + (i % 16) * 96, 40 + (i / 16) * 120);
            g.reduceClipRegion (0, 0, 48, 48);
            knobs[(size_t) i]->paint (g, 0, 0, 0.1f + 0.017f * (float) i);
        }
        for (int i = 0; i < 96; ++i)
        {
            juce::Graphics::ScopedSaveState cell (g);
            g.setOrigin (20 + (i % 16) * 98, 450 + (i / 16) * 70);
            g.reduceClipRegion (0, 0, 90, 28);
            buttons[(size_t) i]->paint (g);
        }
    });
}

// The header's product name: TARN in the quiet colour, VARGENTO with six
// faint copies shifted sideways behind it, at the header's 13 px cap height.
void headerWordmark (benchmark::State& state)
{
    lookAndFeel();
    juce::Image image (juce::Image::ARGB, 420, 40, true);
    juce::Graphics g (image);
    const auto& p = pal();
    const float size = 13, base = 30;
    // Word widths come in units that size / 48 turns into pixels. A first word of 152 units plus
    // the gap of 40 would put the second at 10 + 192 * 13 / 48 = 62.
    const float second = 10 + (tarn::mark::wordUnits ("TARN") + 40) * size / 48;
    const auto quiet = p.quiet(), faint = p.deck2.withAlpha (0.12f * p.glow);

    timePaints (state, "header wordmark", 1000, 1e-6, "us", [&] {
        tarn::mark::word (g, "TARN", 10, base, size, { quiet, quiet, quiet }, {}, false, {}, false);
        for (float shift : { -1.8f, -1.2f, -0.6f, 0.6f, 1.2f, 1.8f })
            tarn::mark::word (g, "VARGENTO", second + shift, base, size, { faint, faint, faint }, {}, true, {}, false);
        tarn::mark::word (g, "VARGENTO", second, base, size, { p.text, p.deck2, p.dim }, {}, true, {}, true);
    });
}
} // namespace

// 40 rows of a browser page: title and artist, plain Latin or in five scripts.
const char* const kPlainRows[] = { "Artist Name - Track Title (Extended Mix)", "Another Artist - Night Drive", "DJ Someone - 128 Deep Cuts" };
// These are UTF-8 bytes, so they have to go through String::fromUTF8, as paintRows does; the plain
// String constructor expects ASCII.
const char* const kScriptRows[] = { "Dvo\xc5\x99\xc3\xa1k - Symfonie \xc4\x8d. 9", "\xd0\xa7\xd0\xb0\xd0\xb9\xd0\xba\xd0\xbe\xd0\xb2\xd1\x81\xd0\xba\xd0\xb8\xd0\xb9",
                                    "\xce\x98\xce\xb5\xce\xbf\xce\xb4\xcf\x89\xcf\x81\xce\xac\xce\xba\xce\xb7\xcf\x82", "\xe5\x9d\x82\xe6\x9c\xac\xe9\xbe\x8d\xe4\xb8\x80" };

// `n` is deduced from the array, so the index wraps for either list: with three entries, row 39
// shows entry 0. Forty rows of 18 px fill 720 of the image's 740.
template <size_t n>
void paintRows (juce::Graphics& g, const juce::Font& f, const char* const (&rows)[n])
{
    g.setFont (f);
    for (int r = 0; r < 40; ++r)
        g.drawText (juce::String::fromUTF8 (rows[(size_t) r % n]), 4, r * 18, 400, 18, juce::Justification::centredLeft, true);
}

// The text face draws the characters it lacks from system fonts; plain Latin
// text must cost what the bare embedded face costs.
void browserRowsPlainLatin (benchmark::State& state)
{
    lookAndFeel();
    const auto raw = embeddedResource ("SairaCondensedSemiBold_ttf");
    if (raw.data == nullptr)
    {
        state.SkipWithError ("built without embedded resources");
        return;
    }
    const auto withFallback = font (9.0f);
    // The height is read back from the first font, so both draw at the same size even if font()
    // scales the number it is given.
    const auto bare = juce::Font (juce::Typeface::createSystemTypefaceFor (raw.data, raw.size)).withHeight (withFallback.getHeight());
    juce::Image image (juce::Image::ARGB, 420, 740, true);
    juce::Graphics g (image);
    paintRows (g, withFallback, kPlainRows);
    paintRows (g, bare, kPlainRows);
    double fallbackSeconds = 0, bareSeconds = 0;
    for (auto _ : state)
    {
        // Both fonts are timed in every pass, so a change in the machine's load tends to fall on
        // both alike. `middle` ends one span and starts the other.
        auto start = std::chrono::steady_clock::now();
        paintRows (g, withFallback, kPlainRows);
        auto middle = std::chrono::steady_clock::now();
        paintRows (g, bare, kPlainRows);
        bareSeconds += std::chrono::duration<double> (std::chrono::steady_clock::now() - middle).count();
        fallbackSeconds += std::chrono::duration<double> (middle - start).count();
    }
    const double each = fallbackSeconds / (double) state.iterations() * 1e6, bareEach = bareSeconds / (double) state.iterations() * 1e6;
    state.counters["text_face_us"] = each;
    state.counters["bare_face_us"] = bareEach;
    state.SetLabel ("40 plain Latin rows: " + std::to_string (each) + " us with the fallback face, " + std::to_string (bareEach)
                    + " us with the bare embedded face (budget: the same, within 5%)");
}

void browserRowsInFiveScripts (benchmark::State& state)
{
    lookAndFeel();
    juce::Image image (juce::Image::ARGB, 420, 740, true);
    juce::Graphics g (image);
    const auto f = font (9.0f);
    timePaints (state, "40 rows in five scripts, system fonts found once", 1000, 1e-6, "us", [&] { paintRows (g, f, kScriptRows); });
}

// Benchmarks run in the order they are registered, so in a full run the knob is the first to set
// up the look and feel, before its own timing starts.
BENCHMARK (oneKnob)->Unit (benchmark::kMicrosecond);
BENCHMARK (browserRowsPlainLatin)->Unit (benchmark::kMicrosecond);
BENCHMARK (browserRowsInFiveScripts)->Unit (benchmark::kMicrosecond);
BENCHMARK (oneLitButton)->Unit (benchmark::kMicrosecond);
BENCHMARK (fullPanel)->Unit (benchmark::kMillisecond);
BENCHMARK (headerWordmark)->Unit (benchmark::kMicrosecond);
