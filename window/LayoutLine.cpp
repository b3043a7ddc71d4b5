#include "window/LayoutLine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <memory>
#include <typeindex>
#include <typeinfo>
#include <string>
#include <unordered_map>
#include <vector>

namespace corandel::layout
{
namespace
{
const bool kWanted = [] {
    const char* value = std::getenv ("CORANDEL_LAYOUT");
    return value != nullptr && std::strcmp (value, "1") == 0;
}();

// The class name without namespaces or template arguments.
std::string demangledName (const juce::Component& c)
{
    int status = 0;
    std::unique_ptr<char, void (*) (void*)> name (abi::__cxa_demangle (typeid (c).name(), nullptr, nullptr, &status),
                                                  std::free);
    juce::String full = status == 0 && name != nullptr ? juce::String (name.get()) : juce::String (typeid (c).name());
    full = full.upToFirstOccurrenceOf ("<", false, false);
    return full.fromLastOccurrenceOf ("::", false, false).toStdString();
}

// Demangled once per class: the walk names every component several times a second.
const std::string& className (const juce::Component& c)
{
    static std::unordered_map<std::type_index, std::string> names;
    const std::type_index type (typeid (c));
    auto found = names.find (type);
    if (found == names.end())
        found = names.emplace (type, demangledName (c)).first;
    return found->second;
}

// Each sibling's place among those of its class, counted as the walk goes;
// a component has a handful of child classes, so a list beats a map.
class SiblingCount
{
public:
    int next (const std::string& name)
    {
        for (auto& [known, count] : counts)
            if (*known == name)
                return count++;
        counts.push_back ({ &name, 1 });
        return 0;
    }

private:
    std::vector<std::pair<const std::string*, int>> counts;
};

void appendNumber (std::string& out, int n)
{
    char digits[16];
    const int length = std::snprintf (digits, sizeof (digits), "%d ", n);
    out.append (digits, (size_t) length);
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
// The block is a std::string: appending to a juce::String measures the whole
// text first, and the block runs to thousands of lines.
void walk (const juce::Component& c, std::string& path, juce::Rectangle<int> shown, std::string& out)
{
    if (! c.isVisible())
        return;
    const auto r = c.getScreenBounds().getIntersection (shown);
    if (r.isEmpty())
        return;
    out += "layout ";
    for (const int n : { r.getX(), r.getY(), r.getWidth(), r.getHeight(), isOn (c) ? 1 : 0 })
        appendNumber (out, n);
    out += path;
    const auto text = textOf (c);
    if (text.isNotEmpty())
        out.append (" ").append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out += "\n";

    SiblingCount seen;
    const auto pathLength = path.size();
    for (auto* child : c.getChildren())
    {
        const auto& name = className (*child);
        path.append ("/").append (name).append (".").append (std::to_string (seen.next (name)));
        walk (*child, path, r, out);
        path.resize (pathLength);
    }
}

std::string last;
} // namespace

bool wanted()
{
    return kWanted;
}

void printIfChanged()
{
    if (! kWanted)
        return;
    std::string block;
    block.reserve (last.size() + 4096);
    auto& desktop = juce::Desktop::getInstance();
    SiblingCount seen;
    std::string path;
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* top = desktop.getComponent (i))
        {
            const auto& name = className (*top);
            path.assign (name).append (".").append (std::to_string (seen.next (name)));
            walk (*top, path, top->getScreenBounds(), block);
        }
    if (block == last)
        return;
    last.swap (block);
    // One block between two other lines: stdio's lock keeps a line printed
    // meanwhile by another thread out of it.
    flockfile (stdout);
    std::fputs ("layout begin\n", stdout);
    std::fwrite (last.data(), 1, last.size(), stdout);
    std::fputs ("layout end\n", stdout);
    std::fflush (stdout);
    funlockfile (stdout);
}

} // namespace corandel::layout
