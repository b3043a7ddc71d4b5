/*
 * Lists the open controller ports, each with a map picker and buttons to check it or forget its
 * learned controls, above a panel for a running check. The router holds the real state: rebuild()
 * copies the ports into rows, while timerCallback() polls what changes in between, such as
 * learning and the progress of a check. Clicks go to the router, or to a callback of the owner
 * where one is set. A row's own controls ask for new rows through rebuildSoon(), because rebuild()
 * destroys them.
 */
#include "ui/ControllerView.h"

#include "look/Lamps.h"
#include "look/Palette.h"

namespace corandel::ui
{

ControllerView::ControllerView (Router& r) : router (r)
{
    setWantsKeyboardFocus (true);
    rescanButton.setTooltip ("look for controllers again (plugged in after VARGENTO opened)");
    learnButton.setTooltip ("LEARN: click a control on the screen, then move one on your controller. Esc stops.");
    thisOneButton.setTooltip ("what you just touched IS the control asked for: use it");
    look::setLamp (learnButton, look::pal().deck2);

    closeButton.onClick = [this] {
        if (onClose)
            onClose();
    };
    rescanButton.onClick = [this] { router.rescan(); };
    // Asks for the opposite of what the lamp shows but leaves the lamp alone; timerCallback()
    // lights it once learning has really begun.
    learnButton.onClick = [this] {
        if (onLearn)
            onLearn (! learnButton.getToggleState());
    };
    thisOneButton.onClick = [this] {
        router.fixCheckStep();
        repaint();
    };
    skipButton.onClick = [this] {
        router.skipCheckStep();
        repaint();
    };
    stopButton.onClick = [this] {
        router.stopCheck();
        repaint();
    };
    saveButton.onClick = [this] { saveCheckedMap(); };

    for (auto* b : { &closeButton, &rescanButton, &learnButton, &thisOneButton, &skipButton, &stopButton, &saveButton })
        addAndMakeVisible (b);
    rebuild();
    startTimer (kTickMs);
}

ControllerView::~ControllerView() = default;

// Without a map the line is about learned controls only: 0 gives the hint, 3 gives "LEARNED: 3
// controls". With a map, a verified one with 2 learned reads "VERIFIED on a real unit   + 2
// learned", and a status other than the two known ones adds no text.
juce::String ControllerView::lineFor (const Router::PortInfo& port)
{
    const int learned = port.learnedCount;
    if (port.mapTitle.isEmpty())
        return learned < 1 ? juce::String ("no map: LEARN makes one")
                           : "LEARNED: " + juce::String (learned) + " controls";
    juce::String line;
    if (port.mapStatus == "verified")
        line = "VERIFIED on a real unit";
    else if (port.mapStatus == "spec")
        line = "from the maker's MIDI chart: press CHECK";
    if (learned > 0)
        line << "   + " << learned << " learned";
    return line;
}

juce::StringArray ControllerView::pickerItems (const std::vector<ControllerMap>& maps)
{
    juce::StringArray items { "no map (LEARN only)" };
    for (const auto& m : maps)
        if (! m.bindings.empty())
            items.add (m.title() + (m.status == "verified" ? "  (verified)" : ""));
    return items;
}

// Replaces every row, and with it the combo boxes and buttons the rows own. Must not be called
// from a callback of one of those.
void ControllerView::rebuild()
{
    for (auto& row : rows)
    {
        removeChildComponent (&row->map);
        removeChildComponent (&row->check);
        removeChildComponent (&row->forget);
    }
    rows.clear();
    for (const auto& port : router.ports())
        buildRow (port);
    resized();
    repaint();
}

void ControllerView::buildRow (const Router::PortInfo& port)
{
    auto row = std::make_unique<Row>();
    row->name = port.name;
    row->learned = port.learnedCount;
    row->line = lineFor (port);

    const auto items = pickerItems (router.maps);
    int selected = 1;
    // Item ids start at 1 because a combo box uses 0 for no selection. "no map" is therefore id 1,
    // which also stays selected when the port's title is not in the list.
    for (int i = 0; i < items.size(); ++i)
    {
        row->map.addItem (items[i], i + 1);
        if (i > 0 && items[i].upToFirstOccurrenceOf ("  (", false, false) == port.mapTitle && port.mapTitle.isNotEmpty())
            selected = i + 1;
    }
    row->map.setSelectedId (selected, juce::dontSendNotification);
    const auto name = port.name;
    // The row is on the heap, so this pointer stays good when its unique_ptr is moved into rows.
    auto* picker = &row->map;
    // Set only after the first selection, so filling the picker cannot choose a map.
    row->map.onChange = [this, name, picker] { pickMap (name, *picker); };

    row->check.setEnabled (port.mapTitle.isNotEmpty());
    row->forget.setEnabled (port.learnedCount > 0);
    row->check.setTooltip ("CHECK: touch each control when asked. Anything that answers differently is fixed on the spot.");
    row->forget.setTooltip ("FORGET LEARNED: this controller's learned controls go (Ctrl+Z brings them back)");
    row->check.onClick = [this, name] { startCheck (name); };
    row->forget.onClick = [this, name] { forgetLearned (name); };

    addAndMakeVisible (row->map);
    addAndMakeVisible (row->check);
    addAndMakeVisible (row->forget);
    rows.push_back (std::move (row));
}

// Puts the rebuild off until the calling control's callback has returned, since it would otherwise
// delete that control while it runs. The safe pointer covers a view that is closed before the
// message arrives.
void ControllerView::rebuildSoon()
{
    juce::Component::SafePointer<ControllerView> safe (this);
    juce::MessageManager::callAsync ([safe] {
        if (safe != nullptr)
            safe->rebuild();
    });
}

void ControllerView::pickMap (const juce::String& port, const juce::ComboBox& picker)
{
    // Id 0 or 1 means no map and is passed on as an empty title.
    const auto title = picker.getSelectedId() <= 1 ? juce::String()
                                                   : picker.getText().upToFirstOccurrenceOf ("  (", false, false);
    router.chooseMap (port, title);
    rebuildSoon();
}

void ControllerView::forgetLearned (const juce::String& port)
{
    // The owner goes first so that it can make the forgetting an undoable step; calling the router
    // directly records none here.
    if (onForget)
        onForget (port);
    else
        router.forgetLearned (port);
    rebuildSoon();
}

void ControllerView::startCheck (const juce::String& port)
{
    // An old save message would keep SAVE hidden after the new check, because timerCallback()
    // shows it only while status is empty.
    status = {};
    router.startCheck (port);
    repaint();
}

void ControllerView::saveCheckedMap()
{
    // The router copies under its mutex and writes after releasing it, and
    // refuses a map that changed since the CHECK began.
    const auto outcome = router.writeCheckedMap (today());
    status = outcome.text;
    // Rebuilding at once is fine here, as SAVE is not part of a row.
    if (outcome.saved)
        rebuild();
    repaint();
}

// Plain Escape ends a running check first, and only the next press closes the view. With a
// modifier held it is left to others.
bool ControllerView::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::escapeKey
        || key.getModifiers().isAnyModifierKeyDown())
        return false;
    if (router.checking.load())
        router.stopCheck();
    else if (onClose)
        onClose();
    repaint();
    return true;
}

void ControllerView::timerCallback()
{
    learnButton.setToggleState (learnLit ? learnLit() : router.learning.load(), juce::dontSendNotification);
    const bool running = router.checking.load();
    for (auto* b : { &thisOneButton, &skipButton, &stopButton })
        b->setVisible (running);
    thisOneButton.setEnabled (router.checkMismatch);
    // SAVE appears once a check has stopped and left steps behind, and goes when an outcome text
    // is set.
    saveButton.setVisible (! running && ! router.checkSteps.empty() && status.isEmpty());
    const auto area = checkArea.getIntersection (getLocalBounds());
    if (! area.isEmpty())
        repaint (area);
}

void ControllerView::resized()
{
    auto a = getLocalBounds().reduced (16);
    // Never takes more than is left, so in a small window the lower parts shrink to nothing
    // instead of overlapping.
    auto take = [] (juce::Rectangle<int>& r, int h) { return r.removeFromTop (juce::jmin (h, r.getHeight())); };

    auto header = take (a, 30);
    auto fromRight = [&header] (int w) { return header.removeFromRight (juce::jmin (w, header.getWidth())); };
    closeButton.setBounds (fromRight (64).reduced (0, 4));
    fromRight (6);
    rescanButton.setBounds (fromRight (70).reduced (0, 4));
    fromRight (6);
    learnButton.setBounds (fromRight (70).reduced (0, 4));

    take (a, 10);
    // Two rows need 144 pixels; with none, 40 are still kept free.
    portsArea = take (a, juce::jmax (40, 72 * (int) rows.size()));
    auto ports = portsArea;
    for (auto& row : rows)
    {
        // Of a row's 72 pixels the top 18 are left for text and the next 24 hold the controls.
        auto r = take (ports, 72);
        take (r, 18);
        auto controls = take (r, 24);
        row->forget.setBounds (controls.removeFromRight (juce::jmin (110, controls.getWidth())).reduced (2, 0));
        row->check.setBounds (controls.removeFromRight (juce::jmin (64, controls.getWidth())).reduced (2, 0));
        controls.removeFromRight (juce::jmin (6, controls.getWidth()));
        row->map.setBounds (controls);
    }

    take (a, 8);
    checkArea = take (a, 170);
    const int y = checkArea.getBottom() - 28;
    auto buttons = juce::Rectangle<int> (checkArea.getX() + 12, y, juce::jmax (0, checkArea.getWidth() - 24), 22);
    auto next = [&buttons] (int w) { return buttons.removeFromLeft (juce::jmin (w, buttons.getWidth())); };
    thisOneButton.setBounds (next (90));
    next (6);
    skipButton.setBounds (next (60));
    next (6);
    stopButton.setBounds (next (60));
    // Shares its place with the three check buttons, which works because timerCallback() shows
    // SAVE only while they are hidden.
    saveButton.setBounds (checkArea.getX() + 12, y, 180, 22);

    take (a, 12);
    helpArea = a;
}

} // namespace corandel::ui
