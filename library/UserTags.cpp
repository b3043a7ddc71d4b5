// The user's tags, moods and crates, and their two files in the library
// folder ("tags.json" and "crates.json").

#include "library/Library.h"
#include "library/FileWriter.h"
#include "library/LibraryFiles.h"
#include "library/TagsFile.h"

#include <algorithm>
#include <cmath>

namespace corandel
{
using namespace libfiles;

namespace
{
    // setTags and addMood keep these out of customMoods, and moods() lists them first, in this
    // order.
    const juce::StringArray kMoods { "DARK", "DEEP", "WARM", "HYPNOTIC", "RAW", "DREAMY",
                                     "TRIBAL", "BROKEN", "MELANCHOLY", "EUPHORIC", "SLOW BURN",
                                     "PEAK", "OPENER", "CLOSER", "VOCAL", "TOOL" };

    juce::File tagsFile()    { return Library::libraryFolder().getChildFile ("tags.json"); }
    juce::File cratesFile()  { return Library::libraryFolder().getChildFile ("crates.json"); }

    // Drops the fraction, then clamps: with 0 to 8, 3.9 gives 3, 12 gives 8 and -2 gives 0. NaN
    // and the infinities give low.
    int clampedInt (const juce::var& value, int low, int high)
    {
        const auto d = (double) value;
        if (! std::isfinite (d))
            return low;
        // The clamp comes before the cast, since casting a double outside int's range is
        // undefined.
        return (int) juce::jlimit ((double) low, (double) high, std::trunc (d));
    }

    juce::StringArray textsOf (const json::Value* value)
    {
        juce::StringArray texts;
        if (const auto* items = value != nullptr ? value->items() : nullptr)
            for (const auto& item : *items)
                texts.add (item.toVar().toString());
        return texts;
    }

    // The reverse of tagsToVar: an absent field gets its default, and a value that is no object
    // gives default Tags.
    Tags tagsFrom (const json::Value& value)
    {
        Tags t;
        if (! value.isObject())
            return t;
        t.colour = clampedInt (value.property ("colour", 0), 0, 8);
        t.energy = clampedInt (value.property ("energy", 0), 0, 5);
        t.moods = textsOf (value.find ("moods"));
        t.note = value.property ("note").toString();
        t.genre = value.property ("genre").toString();
        return t;
    }

    // A user's file read as far as it is valid; a damaged one is copied aside
    // first, since the next save replaces it with what could be read.
    json::Value readUserFile (const juce::File& file)
    {
        if (! file.existsAsFile())
            return {};
        if (file.getSize() > kMaxListFile)
        {
            keepDamagedCopy (file);
            return {};
        }
        bool intact = false;
        auto value = readJsonLenient (file, kMaxListFile, intact);
        if (! intact)
            keepDamagedCopy (file);
        return value;
    }
}

// tagsFileText leaves out tracks for which this is true, so a field added to Tags must be tested
// here too, or a track with only that field set would be lost on save.
bool Tags::isDefault() const
{
    return colour == 0 && energy == 0 && moods.isEmpty() && note.isEmpty() && genre.isEmpty();
}

// Adds to tags and customMoods without clearing them first; an absent file leaves both as they
// were.
void Library::readTagsFile()
{
    writer->flush();   // another library of this process may have posted a write
    const auto root = readUserFile (tagsFile());
    // The file lists the paths in the map's order: each one goes in at the
    // end without a search (a repeated path still keeps the last value).
    if (const auto* tracks = root.find ("tracks"); tracks != nullptr && tracks->isObject())
        for (const auto& [path, value] : *tracks->members())
            tags.insert_or_assign (tags.end(), json::nameText (path), tagsFrom (value));
    for (const auto& mood : textsOf (root.find ("moods")))
        customMoods.addIfNotAlreadyThere (mood);
}

void Library::readCratesFile()
{
    // A crates write still waiting would otherwise be missed by this read.
    writer->flush();
    const auto root = readUserFile (cratesFile());
    const auto* items = root.items();
    if (items == nullptr)
        return;
    for (const auto& item : *items)
    {
        Crate crate;
        const auto* name = item.find ("name");
        crate.name = name != nullptr ? name->toVar().toString() : juce::String ("CRATE");
        crate.files = textsOf (item.find ("files"));
        crates.push_back (std::move (crate));
    }
}

void Library::saveTags() const
{
    const auto target = tagsFile();
    // The job holds its own copies of the path, tags and moods and builds the text when it runs,
    // so later changes to the library do not reach it. It returns an empty string on success, else
    // the error text.
    writer->post (target.getFullPathName(), [target, tags = tags, moods = customMoods]
    {
        const auto text = tagsFileText (tags, moods);
        if (replaceWithBytes (target, text.toRawUTF8(), text.getNumBytesAsUTF8()))
            return juce::String();
        return "could not save the tags to " + target.getFullPathName();
    });
}

void Library::flushWrites() const
{
    writer->flush();
}

juce::StringArray Library::writeFailures()
{
    return writer->takeFailures();
}

// Unlike saveTags, this builds the JSON before posting; inside the job, crates names that finished
// var and not the member.
void Library::saveCrates() const
{
    juce::Array<juce::var> array;
    for (const auto& crate : crates)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("name", crate.name);
        object->setProperty ("files", jsonArrayOf (crate.files));
        array.add (juce::var (object));
    }
    const auto target = cratesFile();
    writer->post (target.getFullPathName(), [target, crates = juce::var (array)]
    {
        if (replaceWithJson (target, crates))
            return juce::String();
        return "could not save the crates to " + target.getFullPathName();
    });
}

Tags Library::tagsFor (const juce::File& file) const
{
    const auto found = tags.find (file.getFullPathName());
    return found != tags.end() ? found->second : Tags {};
}

// Stores the tags under the full path, copies them into the matching entries, then saves. Default
// tags stay in the map but are not written to the file.
void Library::setTags (const juce::File& file, const Tags& t)
{
    tags[file.getFullPathName()] = t;
    // The false makes the match case-sensitive: "dark" is not the built-in "DARK" and becomes a
    // custom mood.
    for (const auto& mood : t.moods)
        if (! kMoods.contains (mood, false))
            customMoods.addIfNotAlreadyThere (mood, false);

    const auto path = file.getFullPathName();
    for (auto& entry : entries)
    {
        if (! entry.file.getFullPathName().equalsIgnoreCase (path))
            continue;
        entry.colour = t.colour;
        entry.energy = t.energy;
        entry.moods = t.moods;
        entry.note = t.note;
        entry.userGenre = t.genre;
    }
    saveTags();
    changed();
}

void Library::removeCrate (int index)
{
    if (index < 0 || index >= (int) crates.size())
        return;
    crates.erase (crates.begin() + index);
    saveCrates();
    changed();
}

void Library::removeFromCrate (int index, const juce::File& file)
{
    if (index < 0 || index >= (int) crates.size())
        return;
    auto& files = crates[(size_t) index].files;
    const auto path = file.getFullPathName();
    // Runs backwards because remove() shifts later items down: a path listed at 1 and 2 loses
    // both, where a forward loop would skip the second.
    for (int i = files.size(); --i >= 0;)
        if (files[i] == path)
            files.remove (i);
    saveCrates();
    changed();
}

// A user's genre replaces the entry's own in the count, and an entry with neither is not counted.
juce::StringArray Library::genres() const
{
    std::map<juce::String, int> counts;
    for (const auto& entry : entries)
    {
        const auto& genre = entry.userGenre.isNotEmpty() ? entry.userGenre : entry.genre;
        if (genre.isNotEmpty())
            ++counts[genre];
    }
    std::vector<std::pair<juce::String, int>> ranked (counts.begin(), counts.end());
    // Equal counts keep the map's sorted order: House 5, Techno 3 and Ambient 3 come out as House,
    // Ambient, Techno.
    std::stable_sort (ranked.begin(), ranked.end(),
                      [] (const auto& a, const auto& b) { return a.second > b.second; });
    juce::StringArray result;
    for (const auto& [genre, count] : ranked)
        result.add (genre);
    return result;
}

juce::StringArray Library::moods()
{
    // readTagsFile does not check the file's moods against the built-in ones, so a repeat of one
    // is dropped here.
    auto all = kMoods;
    for (const auto& mood : customMoods)
        all.addIfNotAlreadyThere (mood, false);
    return all;
}

// An empty or built-in mood changes nothing and saves nothing.
void Library::addMood (const juce::String& mood)
{
    if (mood.isEmpty() || kMoods.contains (mood, false))
        return;
    customMoods.addIfNotAlreadyThere (mood, false);
    saveTags();
}

} // namespace corandel
