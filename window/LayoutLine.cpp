#include "window/LayoutLine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <map>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

namespace corandel::layout
{
namespace
{
const bool kWanted = [] {
    const char* value = std::getenv ("CORANDEL_LAYOUT");
    return value != nullptr && std::strcmp (value, "1") == 0;
}();

// The class name without namespaces or template arguments.
juce::String demangledName (const juce::Component& c)
{
    int status = 0;
    std::unique_ptr<char, void (*) (void*)> name (abi::__cxa_demangle (typeid (c).name(), nullptr, nullptr, &status),
                                                  std::free);
    juce::String full = status == 0 && name != nullptr ? juce::String (name.get()) : juce::String (typeid (c).name());
    full = full.upToFirstOccurrenceOf ("<", false, false);
    return full.fromLastOccurrenceOf ("::", false, false);
}

// Demangled once per class: the walk names every component several times a second.
juce::String className (const juce::Component& c)
{
    static std::unordered_map<std::type_index, juce::String> names;
    const std::type_index type (typeid (c));
    auto found = names.find (type);
    if (found == names.end())
        found = names.emplace (type, demangledName (c)).first;
    return found->second;
}

const juce::AccessibilityHandler* menuItem (const juce::Component& c)
{
    auto* handler = const_cast<juce::Component&> (c).getAccessibilityHandler();
    return handler != nullptr && handler->getRole() == juce::AccessibilityRole::menuItem ? handler : nullptr;
}

// A button's toggle, a menu item's tick.
bool isOn (const juce::Component& c)
{
    if (auto* button = dynamic_cast<const juce::Button*> (&c))
        return button->getToggleState();
    auto* item = menuItem (c);
    return item != nullptr && item->getCurrentState().isChecked();
}

// What a control shows: a button's text, a label's, an editor's.
juce::String textOf (const juce::Component& c)
{
    juce::String text;
    if (auto* b = dynamic_cast<const juce::Button*> (&c))
        text = b->getButtonText();
    else if (auto* l = dynamic_cast<const juce::Label*> (&c))
        text = l->getText();
    else if (auto* s = dynamic_cast<const juce::Slider*> (&c))
        text = juce::String (s->getValue(), 3);
    else
        text = c.getName();
    // List rows and menu items are painted, not built of controls: their
    // accessible title is their own text.
    if (text.isEmpty() && (c.findParentComponentOfClass<juce::ListBox>() != nullptr || menuItem (c) != nullptr))
        if (auto* handler = const_cast<juce::Component&> (c).getAccessibilityHandler())
            text = handler->getTitle();
    return text.replaceCharacters ("\r\n", "  ");
}

// Each rectangle is cut to what its ancestors show of it, so that a point
// inside it reaches the component (rows scrolled out of a list give none).
void walk (const juce::Component& c, const juce::String& path, juce::Rectangle<int> shown, juce::String& out)
{
    if (! c.isVisible())
        return;
    const auto r = c.getScreenBounds().getIntersection (shown);
    if (r.isEmpty())
        return;
    out << "layout " << r.getX() << " " << r.getY() << " " << r.getWidth() << " " << r.getHeight() << " "
        << (isOn (c) ? 1 : 0) << " " << path;
    const auto text = textOf (c);
    if (text.isNotEmpty())
        out << " " << text;
    out << "\n";

    std::map<juce::String, int> seen;
    for (auto* child : c.getChildren())
    {
        const auto name = className (*child);
        walk (*child, path + "/" + name + "." + juce::String (seen[name]++), r, out);
    }
}

juce::String last;
} // namespace

bool wanted()
{
    return kWanted;
}

void printIfChanged()
{
    if (! kWanted)
        return;
    // juce::String grows to the exact size asked on every append: room for
    // the last block up front keeps the walk from copying it over and over.
    juce::String block;
    block.preallocateBytes ((size_t) last.getNumBytesAsUTF8() + 4096);
    auto& desktop = juce::Desktop::getInstance();
    std::map<juce::String, int> seen;
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* top = desktop.getComponent (i))
        {
            const auto name = className (*top);
            walk (*top, name + "." + juce::String (seen[name]++), top->getScreenBounds(), block);
        }
    if (block == last)
        return;
    last = block;
    const auto text = "layout begin\n" + block + "layout end\n";
    std::fwrite (text.toRawUTF8(), 1, text.getNumBytesAsUTF8(), stdout);
    std::fflush (stdout);
}

} // namespace corandel::layout
