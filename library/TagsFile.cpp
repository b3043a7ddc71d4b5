/*
 * Turns tags and custom moods into the JSON text of the tags file. tagsFileText writes the outer
 * object and the moods by hand into one stream, while each track's small object comes from
 * tagsToVar and goes through JsonObjectText. Default values are left out, both fields and whole
 * tracks, so a reader must take an absent one as default.
 */
#include "library/TagsFile.h"

#include "library/JsonObjectText.h"
#include "library/LibraryFiles.h"

namespace corandel
{
namespace
{
    constexpr int kIndent = 2;

    juce::String quoted (const juce::String& text)
    {
        return "\"" + juce::JSON::escapeString (text) + "\"";
    }
}

juce::var jsonArrayOf (const juce::StringArray& texts)
{
    juce::Array<juce::var> array;
    for (const auto& text : texts)
        array.add (text);
    return array;
}

juce::var tagsToVar (const Tags& t)
{
    // Nothing owns this until the returned var takes its reference.
    auto* object = new juce::DynamicObject();
    if (t.colour != 0)          object->setProperty ("colour", t.colour);
    if (t.energy != 0)          object->setProperty ("energy", t.energy);
    if (! t.moods.isEmpty())    object->setProperty ("moods", jsonArrayOf (t.moods));
    if (t.note.isNotEmpty())    object->setProperty ("note", t.note);
    if (t.genre.isNotEmpty())   object->setProperty ("genre", t.genre);
    return juce::var (object);
}

juce::String tagsFileText (const std::map<juce::String, Tags>& tags, const juce::StringArray& customMoods)
{
    juce::MemoryOutputStream out;
    const juce::String spaces1 (juce::String::repeatedString (" ", kIndent));
    const juce::String spaces2 (juce::String::repeatedString (" ", 2 * kIndent));

    out << "{" << juce::newLine << spaces1 << "\"tracks\": ";
    JsonObjectText tracks (out, kIndent);
    // The map's path order lets readTagsFile insert at the end without a search.
    for (const auto& [path, t] : tags)
        if (path.isNotEmpty() && ! t.isDefault())
            tracks.add (path, *tagsToVar (t).getDynamicObject());
    // Ends the object in the shared stream, so it must come before the moods.
    tracks.close();
    out << "," << juce::newLine << spaces1 << "\"moods\": [";
    if (! customMoods.isEmpty())
    {
        out << juce::newLine;
        for (int i = 0; i < customMoods.size(); ++i)
            out << spaces2 << quoted (customMoods[i]) << (i + 1 < customMoods.size() ? "," : "") << juce::newLine;
        out << spaces1;
    }
    out << "]" << juce::newLine << "}";
    return out.toString();
}

} // namespace corandel
