#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <vector>

namespace corandel
{
class Engine;

// A step of the window's undo history that can tell, before it runs, why it
// cannot run now. The framework clears the whole history when a step's undo
// fails, so a step that cannot run must be stopped before it is asked.
class CheckedStep : public juce::UndoableAction
{
public:
    // Why undo() / perform() cannot run now; empty when it can.
    virtual juce::String whyNotUndo() const { return {}; }
    virtual juce::String whyNotRedo() const { return {}; }

    // Expires with the step, so the history never reads a step the manager deleted.
    const std::shared_ptr<int> token = std::make_shared<int> (0);
};

// The step of most edits: the edit has happened when the step is added, so
// the first perform() only clears skipFirst.
class Step : public CheckedStep
{
public:
    Step (std::function<void()> undoWith, std::function<void()> redoWith)
        : onUndo (std::move (undoWith)), onRedo (std::move (redoWith))
    {
    }

    bool perform() override
    {
        if (skipFirst)
            skipFirst = false;
        else if (onRedo)
            onRedo();
        return true;
    }

    bool undo() override
    {
        if (onUndo)
            onUndo();
        return true;
    }

    juce::String whyNotUndo() const override { return refusal ? refusal (true) : juce::String(); }
    juce::String whyNotRedo() const override { return refusal ? refusal (false) : juce::String(); }

    std::function<void()> onUndo;
    std::function<void()> onRedo;
    bool skipFirst = true;
    // Why the step cannot be undone (true) or redone (false) now; unset: it always can.
    std::function<juce::String (bool undoing)> refusal;
};

// A removed crate: perform() removes it (keeping a copy), undo() puts the
// copy back at its old place, or at the end when the list became shorter.
template <typename Owner, typename Item>
class CrateGone : public CheckedStep
{
public:
    CrateGone (Owner* o, int i) : owner (o), index (i) {}

    bool perform() override
    {
        if (index < 0 || index >= (int) owner->crates.size())
            return false;
        saved = owner->crates[(size_t) index];
        performed = true;
        owner->removeCrate (index);
        return true;
    }

    // Removing again is for the crate that was put back, not whatever holds its place now.
    juce::String whyNotRedo() const override
    {
        if (! performed || (index >= 0 && index < (int) owner->crates.size()
                            && owner->crates[(size_t) index].name == saved.name))
            return {};
        return "crate " + saved.name + " is not removed again: the crates have changed since";
    }

    bool undo() override
    {
        const int at = juce::jlimit (0, (int) owner->crates.size(), index);
        owner->crates.insert (owner->crates.begin() + at, saved);
        owner->saveCrates();
        owner->changed();
        return true;
    }

    Owner* owner;
    int index;
    Item saved;

private:
    bool performed = false;
};

// Forgotten learned controls of a port: perform() forgets them (keeping what
// was taken), undo() gives them back to the open port and its file.
template <typename Owner, typename Saved>
class LearnedGone : public CheckedStep
{
public:
    LearnedGone (Owner* o, juce::String p) : owner (o), port (std::move (p)) {}

    bool perform() override
    {
        saved = owner->forgetLearned (port);
        return true;
    }

    bool undo() override
    {
        if (! saved.empty())
            owner->setLearned (port, saved);
        return true;
    }

    Owner* owner;
    juce::String port;
    Saved saved;
};

// A cleared hot cue: perform() clears it, undo() sets it again, both only
// while the deck holds the track it was cleared on.
std::unique_ptr<CheckedStep> hotCueBack (Engine& engine, int deck, int hotCue, double position,
                                         const juce::File& track);

// The window's undo history over the framework's manager: one step per
// transaction, and a step that cannot run is refused before the manager is
// asked, so the history stays as it was.
class History
{
public:
    explicit History (juce::UndoManager& undoManager) : manager (undoManager) {}

    // Begins a transaction named `name` and performs the step in it. False
    // (and no entry) when the step's perform() declined.
    bool add (const juce::String& name, std::unique_ptr<CheckedStep> step);

    struct Outcome
    {
        bool done = false;
        juce::String text;   // "back: <name>", why it could not run, or "nothing to take back"
    };
    Outcome undo();
    // As undo; the text is empty when there was nothing to apply again.
    Outcome redo();

    juce::UndoManager& manager;

private:
    // The step at position i of the manager's list, or null when it is not one of ours.
    CheckedStep* stepAt (size_t i) const;
    void forgetDeleted();

    struct Entry
    {
        CheckedStep* step;
        std::weak_ptr<int> token;
    };
    std::vector<Entry> entries;   // in the manager's order
    size_t next = 0;              // entries before it can be undone, from it redone
};

} // namespace corandel
