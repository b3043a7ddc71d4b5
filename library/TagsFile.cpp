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
    for (const auto& [path, t] : tags)
        if (path.isNotEmpty() && ! t.isDefault())
            tracks.add (path, *tagsToVar (t).getDynamicObject());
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

TagsWriter::TagsWriter() : worker ([this] { run(); }) {}

std::shared_ptr<TagsWriter> TagsWriter::shared()
{
    static std::mutex guard;
    static std::weak_ptr<TagsWriter> current;
    const std::lock_guard<std::mutex> hold (guard);
    auto writer = current.lock();
    if (writer == nullptr)
    {
        writer = std::make_shared<TagsWriter>();
        current = writer;
    }
    return writer;
}

TagsWriter::~TagsWriter()
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        stopping = true;
    }
    wake.notify_one();
    worker.join();
}

void TagsWriter::post (const juce::File& target, std::map<juce::String, Tags> tags, juce::StringArray customMoods)
{
    {
        const std::lock_guard<std::mutex> hold (lock);
        pending = Job { target, std::move (tags), std::move (customMoods) };
    }
    wake.notify_one();
}

void TagsWriter::flush()
{
    std::unique_lock<std::mutex> hold (lock);
    idle.wait (hold, [this] { return ! pending && ! busy; });
}

int TagsWriter::writes() const
{
    const std::lock_guard<std::mutex> hold (lock);
    return written;
}

void TagsWriter::run()
{
    std::unique_lock<std::mutex> hold (lock);
    for (;;)
    {
        wake.wait (hold, [this] { return pending || stopping; });
        if (! pending)
            break;   // stopping, and everything posted is written
        auto job = std::move (*pending);
        pending.reset();
        busy = true;
        hold.unlock();

        // An exception leaving the thread would end the program; the file
        // on disk stays as it was, and the next save tries again.
        try
        {
            const auto text = tagsFileText (job.tags, job.moods);
            libfiles::replaceWithBytes (job.target, text.toRawUTF8(), text.getNumBytesAsUTF8());
        }
        catch (...)
        {
        }

        hold.lock();
        busy = false;
        ++written;
        if (! pending)
            idle.notify_all();
    }
    idle.notify_all();
}

} // namespace corandel
