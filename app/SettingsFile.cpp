/*
 * Turns each property change into a write job keyed by the file's path. The job runs on the
 * writer's thread, copies the values, builds the text and replaces the file. Failures come back
 * through an async update, which hands them to onFailure on the message thread.
 */
#include "app/SettingsFile.h"

#include "library/LibraryFiles.h"

namespace corandel
{

SettingsFile::SettingsFile (const juce::File& file, const Options& options)
    : juce::PropertiesFile (file, options), target (file), saving (! options.doNotSave)
{
}

SettingsFile::~SettingsFile()
{
    // Flushing first lets the last write finish. A failure in it may trigger an update, which is
    // then cancelled so that it cannot reach a half-destroyed object.
    writer.flush();
    cancelPendingUpdate();
}

void SettingsFile::flush()
{
    writer.flush();
}

void SettingsFile::propertyChanged()
{
    // The base version is not called, as it would start JUCE's own save timer; only its change
    // message is repeated here.
    sendChangeMessage();
    if (saving)
        writer.post (target.getFullPathName(), [this] { return writeNow(); });
}

juce::String SettingsFile::writeNow()
{
    juce::StringPairArray values;
    {
        // The values are copied under the lock and written after it is released, so a slow disk
        // does not hold up code that reads or changes settings.
        const juce::ScopedLock hold (getLock());
        values = getAllProperties();
    }
    const auto text = textFor (values);
    if (libfiles::replaceWithBytes (target, text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return {};
    return "could not save the settings to " + target.getFullPathName();
}

void SettingsFile::handleAsyncUpdate()
{
    for (const auto& failure : writer.takeFailures())
        if (onFailure)
            onFailure (failure);
}

juce::String SettingsFile::textFor (const juce::StringPairArray& values)
{
    // juce::PropertiesFile's own layout: a value that reads as XML is kept
    // as an element, any other as an attribute.
    juce::XmlElement doc ("PROPERTIES");
    for (int i = 0; i < values.size(); ++i)
    {
        auto* e = doc.createNewChildElement ("VALUE");
        e->setAttribute ("name", values.getAllKeys()[i]);
        // Parsing decides the form: "3000" becomes a val attribute, while "<DEVICESETUP/>" becomes
        // a child element.
        if (auto child = juce::parseXML (values.getAllValues()[i]))
            e->addChildElement (child.release());
        else
            e->setAttribute ("val", values.getAllValues()[i]);
    }
    return doc.toString();
}

} // namespace corandel
