#pragma once

// What the tag, folder and import tests share: a browser over the standard
// rows, its texts and undo steps recorded, and a look into menus and the
// dialog that is open.

#include "BrowserFixture.h"

#include "support/QuietX.h"
#include "support/ViewTestSupport.h"

namespace corandel::test
{

struct Step
{
    juce::String name;
    std::function<void()> undo, redo;
};

// One menu item as shown, with the titles of the sub-menus above it.
struct Item
{
    juce::String path;   // "COLOUR/YELLOW"
    int id = 0;
    bool ticked = false, enabled = true;
    juce::Colour colour;
};

inline void flatten (const juce::PopupMenu& menu, const juce::String& above, std::vector<Item>& out)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            continue;
        const auto path = above.isEmpty() ? item.text : above + "/" + item.text;
        if (item.subMenu != nullptr)
            flatten (*item.subMenu, path, out);
        else
            out.push_back ({ path, item.itemID, item.isTicked, item.isEnabled, item.colour });
    }
}

inline std::vector<Item> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<Item> out;
    flatten (menu, {}, out);
    return out;
}

inline const Item* itemWithId (const std::vector<Item>& items, int id)
{
    for (const auto& i : items)
        if (i.id == id)
            return &i;
    return nullptr;
}

class EditFixture : public LibraryFixture
{
protected:
    void SetUp() override
    {
        fill (standardRows());
        view = std::make_unique<ui::LibraryView> (library, engine);
        view->setBounds (0, 0, 1416, 400);
        view->onSay = [this] (const juce::String& s) { said.add (s); };
        view->onStep = [this] (const juce::String& name, std::function<void()> undo, std::function<void()> redo)
        { steps.push_back ({ name, std::move (undo), std::move (redo) }); };
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        closeDialogs();
        view.reset();
        library.setFolders ({});
        LibraryFixture::TearDown();
    }

    const juce::File& fileOf (const juce::String& title) const
    {
        for (const auto& e : library.entries)
            if (e.title == title)
                return e.file;
        static const juce::File none;
        return none;
    }

    // The dialog open now, or null.
    static juce::AlertWindow* dialog()
    {
        auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent (0);
        return dynamic_cast<juce::AlertWindow*> (modal);
    }

    // Answers the open dialog: its editor gets `text`, then `button` (1 the
    // confirm button, 0 CANCEL) is pressed.
    static void answer (const juce::String& editor, const juce::String& text, int button)
    {
        auto* box = dialog();
        ASSERT_NE (box, nullptr);
        ASSERT_NE (box->getTextEditor (editor), nullptr);
        box->getTextEditor (editor)->setText (text);
        box->exitModalState (button);
        deliverQueuedMessages();
    }

    static void closeDialogs()
    {
        while (auto* box = dialog())
        {
            box->exitModalState (0);
            deliverQueuedMessages();
        }
    }

    Engine engine;
    std::unique_ptr<ui::LibraryView> view;
    juce::StringArray said;
    std::vector<Step> steps;
};

} // namespace corandel::test
