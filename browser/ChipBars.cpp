/*
 * Draws the mood or genre chips and the tempo histogram, and turns clicks on them into picks,
 * after which the owner filters again. The chip bar lays itself out while painting and leaves the
 * result in chips, hidden and moreChip, so a click is matched against the last paint. The
 * histogram works its bars out anew from width, counts and pick each time; bar i starts at 60 + 5
 * * i BPM, and a pick of -1 means none.
 */
#include "browser/LibraryView.h"

#include "look/Fonts.h"
#include "look/Legible.h"
#include "look/Palette.h"

#include <cmath>

namespace corandel::ui
{
namespace
{
int countOf (const std::map<juce::String, int>& counts, const juce::String& text)
{
    auto it = counts.find (text);
    return it != counts.end() ? it->second : 0;
}

juce::Colour brighterRule()
{
    // each channel moves toward white by 1 / 1.3 of its distance, truncated
    auto c = look::pal().rule;
    // The distance left to white is divided by 1.3: a channel of 125 is 130 short, keeps 100 of
    // that and becomes 155. White stays white.
    auto up = [] (juce::uint8 v) { return (juce::uint8) (255 - (int) ((255 - v) / 1.3f)); };
    return juce::Colour (up (c.getRed()), up (c.getGreen()), up (c.getBlue()), c.getAlpha());
}

void drawChip (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& text, bool picked)
{
    const auto& p = look::pal();
    g.setColour (picked ? p.deck1.withAlpha ((juce::uint8) 0x40) : p.raised);
    g.fillRoundedRectangle (r.toFloat(), 3.0f);
    g.setColour (picked ? p.deck1 : brighterRule());
    // The half pixels put the 1 px outline in the middle of its pixels. The top is fixed at 2.5,
    // so this fits only chips laid out at y 2, as paint does.
    g.drawRoundedRectangle ((float) r.getX() + 0.5f, 2.5f, (float) juce::jmax (r.getWidth() - 1, 0),
                            (float) juce::jmax (r.getHeight() - 1, 0), 3.0f, 1.0f);
    g.setColour (picked ? p.text : tarn::legible::reach (p.dim, p.panel, 5.0f));
    g.drawText (text, r, juce::Justification::centred, true);
}
} // namespace

void LibraryView::MoodBar::paint (juce::Graphics& g)
{
    auto& index = *owner->index;
    // The update has to come before the counts and the genre list are read.
    index.update();
    auto& picks = forGenres ? owner->genrePicks : owner->moodPicks;
    const auto& counts = forGenres ? index.genreCounts() : index.moodCounts();

    juce::StringArray list;
    if (forGenres)
    {
        // A picked genre stays listed even when the index no longer has it, so its chip can still
        // be clicked off. Moods follow the same rule below: one without tracks shows only while
        // picked.
        list = index.genreList();
        for (auto& pick : picks)
            list.addIfNotAlreadyThere (pick);
    }
    else
    {
        for (auto& mood : owner->library.moods())
            if (countOf (counts, mood) >= 1 || picks.contains (mood))
                list.add (mood);
    }

    // Cleared before the return for an empty list, so a bar without chips keeps no click areas
    // from an earlier paint.
    chips.clear();
    hidden.clear();
    moreChip = {};
    const auto font = look::font (5.8f);
    g.setFont (font);
    const auto quiet = look::pal().quiet();
    const int w0 = juce::jmin (getWidth(), 46);
    g.setColour (quiet);
    g.drawText (forGenres ? "GENRE" : "MOODS", 0, 0, w0, getHeight(), juce::Justification::centredLeft, true);

    if (list.isEmpty())
    {
        g.drawText (forGenres ? "none in the files' tags yet: right-click a track to give it one"
                              : "none yet: right-click a track to give it a mood (and a colour, an energy, a note)",
                    w0, 0, getWidth() - w0, getHeight(), juce::Justification::centredLeft, true);
        return;
    }

    // The width must be measured on the full text with its count, as drawn; 16 px are padding.
    auto widthOf = [&] (const juce::String& text) { return (int) std::ceil (font.getStringWidthFloat (text)) + 16; };
    auto textOf = [&] (const juce::String& chip)
    {
        return (forGenres ? chip.toUpperCase() : chip) + "  " + juce::String (countOf (counts, chip));
    };

    // Lay the chips out; when they do not all fit, the last place goes to a
    // "+N" chip whose menu holds the rest.
    std::vector<int> xs;
    int x = w0, fit = 0;
    for (; fit < list.size(); ++fit)
    {
        const int width = widthOf (textOf (list[fit]));
        if (x + width > getWidth())
            break;
        xs.push_back (x);
        x += width + 5;
    }
    if (fit < list.size())
    {
        // Gives back chips from the end until "+N" fits behind the last one kept. With 10 chips of
        // which 6 fit, it tries "+4" after the sixth, then "+5" after the fifth, and so on. At
        // zero chips it stops even when "+N" has no room, and moreChip stays empty.
        while (true)
        {
            const int start = fit > 0 ? xs[(size_t) fit - 1] + widthOf (textOf (list[fit - 1])) + 5 : w0;
            const auto more = "+" + juce::String (list.size() - fit);
            if (start + widthOf (more) <= getWidth() || fit == 0)
            {
                if (start + widthOf (more) <= getWidth())
                    moreChip = { start, 2, widthOf (more), getHeight() - 4 };
                break;
            }
            --fit;
        }
        for (int i = fit; i < list.size(); ++i)
            hidden.add (list[i]);
    }

    for (int i = 0; i < fit; ++i)
    {
        const juce::Rectangle<int> r (xs[(size_t) i], 2, widthOf (textOf (list[i])), getHeight() - 4);
        drawChip (g, r, textOf (list[i]), picks.contains (list[i]));
        chips.emplace_back (list[i], r);
    }
    if (! moreChip.isEmpty())
    {
        // The "+N" chip lights up when a chip behind it is picked, so an active filter is not out
        // of sight.
        bool anyPicked = false;
        for (auto& h : hidden)
            anyPicked = anyPicked || picks.contains (h);
        drawChip (g, moreChip, "+" + juce::String (hidden.size()), anyPicked);
    }
}

void LibraryView::MoodBar::mouseDown (const juce::MouseEvent& event)
{
    auto& picks = forGenres ? owner->genrePicks : owner->moodPicks;
    const auto at = event.getPosition();
    if (moreChip.contains (at) && ! hidden.isEmpty())
    {
        juce::PopupMenu menu;
        for (int i = 0; i < hidden.size(); ++i)
            menu.addItem (i + 1, forGenres ? hidden[i].toUpperCase() : hidden[i], true, picks.contains (hidden[i]));
        // The menu answers later, when the bar may be gone or a repaint may have rebuilt hidden.
        // The safe pointer covers the first and the copied list the second. Item ids start at 1
        // because 0 means the menu was dismissed.
        juce::Component::SafePointer<MoodBar> bar (this);
        const auto list = hidden;
        menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                            [bar, list] (int id)
                            {
                                if (bar != nullptr && id > 0)
                                    bar->toggle (list[id - 1]);
                            });
        return;
    }
    for (auto& [text, r] : chips)
        if (r.contains (at))
        {
            toggle (text);
            return;
        }
}

void LibraryView::MoodBar::toggle (const juce::String& text)
{
    auto& picks = forGenres ? owner->genrePicks : owner->moodPicks;
    if (picks.contains (text))
        picks.removeString (text);
    else
        picks.add (text);
    owner->filter();
}

juce::Font LibraryView::BpmCounter::labelFont() { return look::mono (5.0f); }
juce::Font LibraryView::BpmCounter::titleFont() { return look::font (5.5f); }

namespace
{
constexpr float kLabelGap = 4.0f;
constexpr float kLabelHeight = 10.0f;

float textWidth (const juce::Font& font, const juce::String& text)
{
    return std::ceil (font.getStringWidthFloat (text));
}

// Bars per tempo label: 2 (10 BPM) where the widest label and a gap fit in
// two bars, else 4 or 8.
int labelStep (const juce::Font& font, float bar)
{
    float widest = 0;
    // Measures the labels of a step of 2; wider steps use a subset of these, so the widest holds
    // for them too.
    for (int i = 0; i < SearchIndex::kBars; i += 2)
        widest = juce::jmax (widest, textWidth (font, juce::String (60 + 5 * i)));
    // With a widest label of 15 px and bars of 8 px, 19 px do not fit in 16 but do in 32, so the
    // step is 4 and the labels lie 20 BPM apart.
    for (int step : { 2, 4, 8 })
        if (widest + kLabelGap <= bar * (float) step)
            return step;
    return 8;
}

// The tallest count bar's height, as paint draws it.
float barHeight (int count, int most, float h)
{
    // Of the 22 px held back, 11 lie under the bars for the tempos and 11 above for a count. At a
    // height of 62 the fullest bar gets 40 px and one with half its count 20. The floor of 2 px
    // keeps a small count visible. most must not be zero, which mostOf sees to.
    return juce::jmax (2.0f, (float) count * (h - 22) / (float) most);
}

int mostOf (const int* counts)
{
    int m = 0;
    for (int i = 0; i < SearchIndex::kBars; ++i)
        m = juce::jmax (m, counts[i]);
    // Returns at least 1, so an empty histogram cannot cause a division by zero.
    return m < 2 ? 1 : m;
}
} // namespace

std::vector<LibraryView::BpmCounter::Label> LibraryView::BpmCounter::labels() const
{
    // The title is placed first and wins: a count that would touch it is left out. Its bar number
    // of -1 tells paint to use the title font.
    std::vector<Label> out;
    const float w = (float) getWidth(), h = (float) getHeight();
    const float b = w / (float) SearchIndex::kBars;
    const float base = h - 11;
    const auto font = labelFont();

    // Pick 8 gives "100-104 BPM"; without a pick lo goes unused.
    const int lo = 60 + 5 * pick;
    const auto title = pick >= 0 ? juce::String (lo) + "-" + juce::String (lo + 4) + " BPM" : juce::String ("BPM");
    // the title only where it stays clear of the tempos under the bars
    const float tw = textWidth (titleFont(), title);
    const juce::Rectangle<float> titleBox (w - tw, 0, tw, kLabelHeight);
    // Two label rows and 2 px between them make 22 px, the least height at which the title shows.
    const bool titled = tw <= w && h >= 2 * kLabelHeight + 2;
    if (titled)
        out.push_back ({ title, titleBox, -1 });

    const int most = mostOf (counts);
    for (int i = 0; i < SearchIndex::kBars; ++i)
    {
        if (counts[i] <= 0)
            continue;
        const auto text = juce::String (counts[i]);
        const float cw = textWidth (font, text);
        const juce::Rectangle<float> box ((float) i * b + (b - cw) / 2, base - barHeight (counts[i], most, h) - kLabelHeight,
                                          cw, kLabelHeight);
        // A count needs 2 px free on each side within its own bar, must not rise above the top
        // edge, and keeps 2 px from the title sideways.
        if (cw + 4 <= b && box.getY() >= 0 && ! (titled && box.expanded (2.0f, 0).intersects (titleBox)))
            out.push_back ({ text, box, i });
    }

    const int step = labelStep (font, b);
    for (int i = 0; i < SearchIndex::kBars; i += step)
    {
        const auto text = juce::String (60 + 5 * i);
        const float lw = textWidth (font, text);
        // A tempo starts at the left edge of its bar and is left out, not cut, when it would run
        // past the right edge.
        if ((float) i * b + lw <= w && h >= kLabelHeight)
            out.push_back ({ text, { (float) i * b, h - kLabelHeight, lw, kLabelHeight }, i });
    }
    return out;
}

void LibraryView::BpmCounter::paint (juce::Graphics& g)
{
    const auto& p = look::pal();
    const auto quiet = p.quiet();
    const float w = (float) getWidth(), h = (float) getHeight();
    const int most = mostOf (counts);
    const float b = w / (float) SearchIndex::kBars;
    const float base = h - 11;

    for (int i = 0; i < SearchIndex::kBars; ++i)
        if (counts[i] > 0)
        {
            const float barH = barHeight (counts[i], most, h);
            // While a bar is picked the others drop to half their usual alpha, so the pick stands
            // out.
            g.setColour (i == pick ? p.deck1 : p.dim.withAlpha ((juce::uint8) (pick < 0 ? 0xB2 : 0x59)));
            g.fillRect ((float) i * b + 1.5f, base - barH, b - 3, barH);
        }

    for (const auto& label : labels())
    {
        g.setFont (label.bar < 0 ? titleFont() : labelFont());
        g.setColour (label.bar >= 0 && label.bar == pick ? p.text : quiet);
        g.drawText (label.text, label.box, juce::Justification::centredLeft, false);
    }
}

void LibraryView::BpmCounter::mouseDown (const juce::MouseEvent& event)
{
    const float b = (float) getWidth() / (float) SearchIndex::kBars;
    // A drawn bar is narrower than its slot, but the whole slot takes the click, at any height.
    // With slots of 10 px, x 47 falls in bar 4, 80 to 84 BPM. The limits keep the index inside
    // counts, also at zero width.
    const int i = juce::jlimit (0, SearchIndex::kBars - 1, b > 0 ? (int) ((float) event.x / b) : 0);
    // A second click on the picked bar clears the pick, and so does a click on an empty one, so a
    // tempo without tracks cannot be picked.
    if (i == pick)
        pick = -1;
    else
        pick = counts[i] >= 1 ? i : -1;
    owner->filter();
}

} // namespace corandel::ui
