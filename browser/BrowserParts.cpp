#include "browser/LibraryView.h"

#include "browser/Camelot.h"
#include "look/Fonts.h"
#include "look/Legible.h"
#include "look/Palette.h"
#include "ui/Cover.h"

namespace corandel::ui
{

std::vector<LibraryView::Side> LibraryView::sideRows() const
{
    std::vector<Side> list { { 0, 0 } };
    for (int i = 0; i < library.folders.size(); ++i)
        list.push_back ({ 1, i });
    list.push_back ({ 2, 0 });
    for (int i = 0; i < (int) library.crates.size(); ++i)
        list.push_back ({ 3, i });
    return list;
}

int LibraryView::FolderModel::getNumRows()
{
    return (int) owner->sideRows().size();
}

void LibraryView::FolderModel::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    const auto list = owner->sideRows();
    if (! juce::isPositiveAndBelow (row, (int) list.size()))
        return;
    const auto& p = look::pal();
    const auto here = list[(size_t) row];
    if (here == owner->scope)
        g.fillAll (owner->sideColour().withAlpha ((juce::uint8) 0x21));

    juce::String text;
    switch (here.kind)
    {
        case 0: text = "ALL MUSIC"; break;
        case 1: text = juce::File (owner->library.folders[here.index]).getFileName(); break;
        case 2: text = "CRATES"; break;
        default:
        {
            const auto& crate = owner->library.crates[(size_t) here.index];
            text = crate.name + "  " + juce::String (crate.files.size());
        }
    }
    g.setColour (here.kind == 2 ? p.quiet() : p.text);
    g.setFont (look::font (here.kind == 2 ? 5.8f : 6.5f));
    g.drawText (text, 6, 0, juce::jmax (0, width - 12), height, juce::Justification::centredLeft, true);
}

void LibraryView::FolderModel::listBoxItemClicked (int row, const juce::MouseEvent&)
{
    const auto list = owner->sideRows();
    if (! juce::isPositiveAndBelow (row, (int) list.size()))
        return;
    if (owner->onActivated)
        owner->onActivated();
    if (list[(size_t) row].kind == 2)
        return;
    owner->scope = list[(size_t) row];
    owner->sideList.repaint();
    owner->filter();
}

void LibraryView::Card::paint (juce::Graphics& g)
{
    const auto& p = look::pal();
    g.setColour (p.raised);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
    const auto* e = owner->pickedEntry();
    if (e == nullptr)
    {
        g.setColour (p.quiet());
        g.setFont (look::font (6.5f));
        g.drawText ("pick a track", getLocalBounds().reduced (10, 0), juce::Justification::centredLeft, true);
        return;
    }
    const float s = (float) juce::jmax (0, getHeight() - 12);
    drawCover (g, { 6, 6, s, s }, e->hasArt ? e->file : juce::File(), owner->sideColour(), 3);
    auto text = getLocalBounds().withTrimmedLeft ((int) s + 16).reduced (0, 6);
    g.setColour (p.text);
    g.setFont (look::font (8.5f));
    g.drawText (e->title, text.removeFromTop (text.getHeight() / 2), juce::Justification::bottomLeft, true);
    g.setColour (tarn::legible::reach (p.dim, p.panel, 5.0f));
    g.setFont (look::font (6.5f));
    juce::String line = e->artist;
    if (e->bpm > 0)
        line += "   " + juce::String (e->bpm, 1) + " BPM";
    if (e->camelot.isNotEmpty())
        line += "   " + e->camelot;
    if (owner->refDeck >= 0 && owner->refCamelot.isNotEmpty())
    {
        const auto rel = relation (e->camelot, owner->refCamelot);
        if (rel.isNotEmpty())
            line += "   " + rel;
    }
    g.drawText (line, text, juce::Justification::topLeft, true);
}

void LibraryView::Card::mouseDoubleClick (const juce::MouseEvent& event)
{
    owner->loadSelected (owner->deckForLoad(), event.mods.isShiftDown());
}

void LibraryView::ListenBar::paint (juce::Graphics& g)
{
    const auto& p = look::pal();
    g.setColour (p.raised);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);
    const double at = owner->listenPosition ? owner->listenPosition() : -1.0;
    if (at >= 0)
    {
        g.setColour (p.deck2.withAlpha ((juce::uint8) 0x80));
        g.fillRect (0.0f, 0.0f, (float) getWidth() * (float) juce::jlimit (0.0, 1.0, at), (float) getHeight());
    }
    g.setColour (p.quiet());
    g.setFont (look::font (6.0f));
    const auto file = (at >= 0 && owner->listenFile) ? owner->listenFile() : juce::File();
    g.drawText (at >= 0 ? file.getFileNameWithoutExtension() : juce::String ("LISTEN: space"),
                getLocalBounds().reduced (6, 0), juce::Justification::centredLeft, true);
}

void LibraryView::ListenBar::mouseDown (const juce::MouseEvent& event)
{
    mouseDrag (event);
}

void LibraryView::ListenBar::mouseDrag (const juce::MouseEvent& event)
{
    if (getWidth() <= 0 || ! owner->onListen)
        return;
    const auto file = owner->listenFile ? owner->listenFile() : juce::File();
    const auto* e = owner->pickedEntry();
    const auto target = file != juce::File() ? file : (e != nullptr ? e->file : juce::File());
    if (target != juce::File())
        owner->onListen (target, juce::jlimit (0.0, 1.0, (double) event.x / getWidth()));
}

void LibraryView::toggleListen()
{
    const auto* e = pickedEntry();
    const auto picked = e != nullptr ? e->file : juce::File();
    if (listenPosition && listenPosition() >= 0)
    {
        if (! listenFile || listenFile() == picked || picked == juce::File())
        {
            if (onStopListen)
                onStopListen();
            return;
        }
    }
    if (picked != juce::File() && onListen)
        onListen (picked, 0.25);
}

void LibraryView::step (const juce::String& name, std::function<void()> undo, std::function<void()> redo)
{
    if (onStep)
        onStep (name, std::move (undo), std::move (redo));
}

void LibraryView::tagStep (const juce::File& file, const Tags& tags)
{
    const auto before = library.tagsFor (file);
    library.setTags (file, tags);
    juce::Component::SafePointer<LibraryView> self (this);
    auto put = [self, file] (Tags t)
    {
        return [self, file, t]
        {
            if (self != nullptr)
            {
                self->library.setTags (file, t);
                self->filter();
            }
        };
    };
    step (file.getFileNameWithoutExtension(), put (before), put (tags));
}

void LibraryView::tagMenu (const juce::File& file)
{
    menuFile = file;
    const auto tags = library.tagsFor (file);
    juce::PopupMenu colours, energy;
    for (int c = 1; c <= 8; ++c)
        colours.addItem (100 + c, look::Palette::tagColourName (c), true, tags.colour == c);
    colours.addSeparator();
    colours.addItem (100, "NONE", true, tags.colour == 0);
    for (int n = 1; n <= 5; ++n)
        energy.addItem (200 + n, juce::String (n), true, tags.energy == n);
    energy.addSeparator();
    energy.addItem (200, "NONE", true, tags.energy == 0);
    juce::PopupMenu menu;
    menu.addSubMenu ("COLOUR", colours);
    menu.addSubMenu ("ENERGY", energy);
    menu.addItem (1, "NOTE...");

    juce::Component::SafePointer<LibraryView> self (this);
    menu.showMenuAsync ({}, [self, file] (int id)
    {
        if (self == nullptr || id == 0)
            return;
        if (id == 1)
            return self->editNote (file);
        auto t = self->library.tagsFor (file);
        if (id >= 100 && id <= 108)
            t.colour = id - 100;
        else if (id >= 200 && id <= 205)
            t.energy = id - 200;
        else
            return;
        self->tagStep (file, t);
    });
}

void LibraryView::editNote (const juce::File& file)
{
    auto* box = new juce::AlertWindow ("NOTE", file.getFileNameWithoutExtension(), juce::MessageBoxIconType::NoIcon);
    box->addTextEditor ("note", library.tagsFor (file).note);
    box->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    box->addButton ("CANCEL", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    juce::Component::SafePointer<LibraryView> self (this);
    box->enterModalState (true, juce::ModalCallbackFunction::create ([self, file, box] (int answer)
    {
        if (self == nullptr || answer != 1)
            return;
        auto t = self->library.tagsFor (file);
        t.note = box->getTextEditorContents ("note").trim();
        self->tagStep (file, t);
    }), true);
}

} // namespace corandel::ui
