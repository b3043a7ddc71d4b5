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

// Which of the controls the walk reads a class is: a cast depends on the
// class alone, so each is made once per class, not per component and walk.
struct Kind
{
    bool button = false, label = false, slider = false, list = false;
};

const Kind& kindOf (const juce::Component& c)
{
    static std::unordered_map<std::type_index, Kind> kinds;
    const std::type_index type (typeid (c));
    auto found = kinds.find (type);
    if (found == kinds.end())
        found = kinds.emplace (type, Kind { dynamic_cast<const juce::Button*> (&c) != nullptr,
                                            dynamic_cast<const juce::Label*> (&c) != nullptr,
                                            dynamic_cast<const juce::Slider*> (&c) != nullptr,
                                            dynamic_cast<const juce::ListBox*> (&c) != nullptr })
                    .first;
    return found->second;
}

// A button's toggle, a menu item's tick.
bool isOn (const juce::Component& c, const Kind& kind)
{
    if (kind.button)
        return static_cast<const juce::Button&> (c).getToggleState();
    auto* item = menuItem (c);
    return item != nullptr && item->getCurrentState().isChecked();
}

// What a control shows: a button's text, a label's, an editor's.
juce::String textOf (const juce::Component& c, const Kind& kind, bool inList)
{
    juce::String text;
    if (kind.button)
        text = static_cast<const juce::Button&> (c).getButtonText();
    else if (kind.label)
        text = static_cast<const juce::Label&> (c).getText();
    else if (kind.slider)
        text = juce::String (static_cast<const juce::Slider&> (c).getValue(), 3);
    else
        text = c.getName();
    // List rows and menu items are painted, not built of controls: their
    // accessible title is their own text.
    if (text.isEmpty() && (inList || menuItem (c) != nullptr))
        if (auto* handler = const_cast<juce::Component&> (c).getAccessibilityHandler())
            text = handler->getTitle();
    return text.replaceCharacters ("\r\n", "  ");
}

// Each rectangle is cut to what its ancestors show of it, so that a point
// inside it reaches the component (rows scrolled out of a list give none).
// The block is a std::string: appending to a juce::String measures the whole
// text first, and the block runs to thousands of lines. `inList` says that an
// ancestor is a list box.
void walk (const juce::Component& c, std::string& path, juce::Rectangle<int> shown, bool inList, std::string& out)
{
    if (! c.isVisible())
        return;
    const auto r = c.getScreenBounds().getIntersection (shown);
    if (r.isEmpty())
        return;
    const auto& kind = kindOf (c);
    out += "layout ";
    for (const int n : { r.getX(), r.getY(), r.getWidth(), r.getHeight(), isOn (c, kind) ? 1 : 0 })
        appendNumber (out, n);
    out += path;
    const auto text = textOf (c, kind, inList);
    if (text.isNotEmpty())
        out.append (" ").append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out += "\n";

    SiblingCount seen;
    const auto pathLength = path.size();
    for (auto* child : c.getChildren())
    {
        const auto& name = className (*child);
        path.append ("/").append (name).append (".").append (std::to_string (seen.next (name)));
        walk (*child, path, r, inList || kind.list, out);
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
            walk (*top, path, top->getScreenBounds(), false, block);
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
