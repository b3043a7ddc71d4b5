/*
 * Loads the typefaces and maps palette colours onto JUCE's colour ids. The constructor fills the
 * two shared typeface statics, makes the text face the default and calls apply, which walks one
 * table and resolves each row's role against the current palette. A count of living instances
 * decides when the statics are released. After the skin index changes, apply has to run again,
 * because setColour stores copies.
 */
#include "look/LookAndFeel.h"

#include "look/Legible.h"

namespace corandel::look
{
namespace
{
    // Palette role of each JUCE colour id apply() sets.
    enum class Role { background, panel, raised, edge, rule, dim, text, highlightBar, headerText };

    struct ColourRow
    {
        int id;
        Role role;
    };

    // A new colour id needs only a row here. The highlighted menu row is inverted: its bar takes
    // the text colour and its text the background colour, so those two rows belong together.
    const ColourRow kColourRows[] = {
        { juce::ResizableWindow::backgroundColourId, Role::background },
        { juce::DocumentWindow::textColourId, Role::text },
        { juce::PopupMenu::backgroundColourId, Role::raised },
        { juce::PopupMenu::textColourId, Role::text },
        { juce::PopupMenu::highlightedBackgroundColourId, Role::highlightBar },
        { juce::PopupMenu::highlightedTextColourId, Role::background },
        { juce::TextEditor::backgroundColourId, Role::background },
        { juce::TextEditor::textColourId, Role::text },
        { juce::TextEditor::outlineColourId, Role::edge },
        { juce::TextEditor::focusedOutlineColourId, Role::dim },
        { juce::CaretComponent::caretColourId, Role::text },
        { juce::ListBox::backgroundColourId, Role::panel },
        { juce::ListBox::textColourId, Role::text },
        { juce::ComboBox::backgroundColourId, Role::background },
        { juce::ComboBox::textColourId, Role::text },
        { juce::ComboBox::outlineColourId, Role::edge },
        { juce::ComboBox::arrowColourId, Role::dim },
        { juce::Label::textColourId, Role::text },
        { juce::TooltipWindow::backgroundColourId, Role::raised },
        { juce::TooltipWindow::textColourId, Role::text },
        { juce::TooltipWindow::outlineColourId, Role::edge },
        { juce::AlertWindow::backgroundColourId, Role::panel },
        { juce::AlertWindow::textColourId, Role::text },
        { juce::AlertWindow::outlineColourId, Role::edge },
        { juce::TextButton::buttonColourId, Role::background },
        { juce::TextButton::textColourOffId, Role::text },
        { juce::ScrollBar::thumbColourId, Role::edge },
        { juce::TableHeaderComponent::backgroundColourId, Role::panel },
        { juce::TableHeaderComponent::textColourId, Role::headerText },
        { juce::TableHeaderComponent::outlineColourId, Role::rule },
        { juce::TableHeaderComponent::highlightColourId, Role::raised },
    };

    juce::Colour colourFor (Role role, const Palette& p)
    {
        switch (role)
        {
            case Role::background:   return p.background;
            case Role::panel:        return p.panel;
            case Role::raised:       return p.raised;
            case Role::edge:         return p.edge;
            case Role::rule:         return p.rule;
            case Role::dim:          return p.dim;
            case Role::text:         return p.text;
            // 0xE6 is 230 of 255, about 90 percent opaque, so a little of the menu ground shows
            // through the bar.
            case Role::highlightBar: return p.text.withAlpha ((juce::uint8) 0xE6);
            // Measured against the panel colour because the table header's background row uses
            // Role::panel; changing that row means changing the ground here too.
            case Role::headerText:   return tarn::legible::reach (p.dim, p.panel, 5.0f);
        }
        // Reached only by a value outside the enumerators, as each of them returns above.
        return p.text;
    }

    // The typefaces are statics; the last look and feel to go releases them,
    // so that none outlives JUCE's leak check at exit.
    int lookAndFeelsAlive = 0;
} // namespace

LookAndFeel::LookAndFeel()
{
    // Counted before anything else and matched by the decrement in the destructor. The count is a
    // plain int, so instances must be made and destroyed on one thread.
    ++lookAndFeelsAlive;
    // Each construction loads both faces afresh and replaces what the statics held.
    textFace() = typefaceFrom (embeddedResource ("SairaCondensedSemiBold_ttf"));
    signFace() = typefaceFrom (embeddedResource ("SyncopateBold_ttf"));

    // Every font asking for the default sans-serif name, JUCE's own included,
    // now draws in the text face. A missing face leaves the system face.
    if (textFace() != nullptr)
        setDefaultSansSerifTypeface (textFace());

    apply();
}

LookAndFeel::~LookAndFeel()
{
    // The decrement comes first, so the last instance sees 0. Clearing the statics drops only
    // their own references; Typeface::Ptr counts references, so a face still held elsewhere lives
    // on until that holder lets go.
    if (--lookAndFeelsAlive == 0)
    {
        textFace() = nullptr;
        signFace() = nullptr;
    }
}

void LookAndFeel::apply()
{
    const auto& p = pal();

    // Running this twice is harmless, since each id is simply overwritten. It does not repaint
    // anything itself.
    for (const auto& row : kColourRows)
        setColour (row.id, colourFor (row.role, p));
}
} // namespace corandel::look
