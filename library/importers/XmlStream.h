#pragma once

// Collection files of other programs are read as a stream of elements with
// expat: time linear in the file, memory for the tag at hand rather than a
// tree of the whole file (a 200 MB export makes a tree of gigabytes). The
// refusals of safexml stay: no DOCTYPE, no processing instruction inside the
// document, no nesting beyond its depth, no more than its attribute names.

#include <juce_core/juce_core.h>

#include <string_view>

namespace corandel::importer::detail
{

// One start tag's attributes as expat hands them over (name, value, ...,
// null), valid only during the call that receives them. Values are UTF-8.
class XmlAttributes
{
public:
    explicit XmlAttributes (const char* const* pairs) : list (pairs) {}

    // The value of the attribute of exactly this name, or null when absent.
    const char* find (const char* name) const;
    bool has (const char* name) const { return find (name) != nullptr; }
    // The value as text; empty when absent.
    juce::String text (const char* name) const;
    // The value's bytes; empty when absent.
    std::string_view bytes (const char* name) const;
    // All of them: name, value, ..., null.
    const char* const* pairs() const { return list; }

private:
    const char* const* list;
};

// What an importer does with the elements, in document order. The root has
// depth 1.
class XmlVisitor
{
public:
    virtual ~XmlVisitor() = default;
    virtual void start (std::string_view name, int depth, const XmlAttributes& attributes) = 0;
    // False stops the reading.
    virtual bool end (std::string_view name, int depth) = 0;
};

// How a reading ended.
struct XmlRead
{
    enum Outcome { read, otherKind, refused, stopped };

    Outcome outcome = read;
    // refused: why, as the user reads it (a cut-off file, a file too large,
    // nesting too deep...).
    juce::String refusal;

    // The result's error text: empty when read; `otherKind` when the text is
    // not XML or its root has another name.
    juce::String error (const char* otherKind) const;
};

// Reads a document whose root element must be named `root` (compared
// ignoring case), handing every element below it to the visitor. Once the
// root has started, a malformed rest is "the file is cut off or damaged
// (line L)". A file is read in pieces, never whole, and refused over
// maxBytes. expat runs on a thread of its own; the visitor is called on
// the caller's.
XmlRead readXml (const juce::File& file, juce::int64 maxBytes, const char* root, XmlVisitor& visitor);
XmlRead readXmlText (const juce::String& text, const char* root, XmlVisitor& visitor);

} // namespace corandel::importer::detail
