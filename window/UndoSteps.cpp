/*
 * Keeps a list of steps in parallel with juce::UndoManager, so that a step can be asked whether it
 * can run before the manager runs it. The manager owns the steps; the list holds plain pointers,
 * each with a weak token that expires when its step is deleted. add(), undo() and redo() drop
 * expired entries before they use the list, and next separates what can be undone from what can be
 * redone. The hot cue step defined here sends engine commands only while its deck still shows the
 * same file.
 */
#include "window/UndoSteps.h"

#include "engine/Engine.h"

namespace corandel
{
namespace
{

class HotCueBack : public CheckedStep
{
public:
    HotCueBack (Engine* e, int d, int h, double p, juce::File f)
        : engine (e), deck (d), hotCue (h), position (p), track (std::move (f))
    {
    }

    bool perform() override
    {
        if (stillThere())
            engine->send (Command::make (Cmd::hotCueClear, deck, 0, hotCue));
        // True even when nothing was sent, because a failed step would make the manager clear its
        // history.
        return true;
    }

    bool undo() override
    {
        if (stillThere())
            engine->send (Command::make (Cmd::hotCueSet, deck, position, hotCue));
        return true;
    }

    juce::String whyNotUndo() const override { return refusal(); }
    juce::String whyNotRedo() const override { return refusal(); }

    // Not owned: the engine must outlive every step the manager still holds.
    Engine* engine;
    int deck;
    int hotCue;
    double position;
    juce::File track;   // the hot cue belongs to this file only

private:
    bool stillThere() const
    {
        // Null when the deck has no published track, which counts as a different track.
        const auto shown = engine->publishedTrack (deck);
        return shown != nullptr && shown->file == track;
    }

    juce::String refusal() const
    {
        if (stillThere())
            return {};
        // Both numbers are stored from 0 and shown from 1: hot cue 2 on deck 0 reads "hot cue 3:
        // deck 1".
        return "hot cue " + juce::String (hotCue + 1) + ": deck " + juce::String (deck + 1)
               + " holds another track now, so it stays as it is";
    }
};

} // namespace

std::unique_ptr<CheckedStep> hotCueBack (Engine& engine, int deck, int hotCue, double position,
                                         const juce::File& track)
{
    return std::make_unique<HotCueBack> (&engine, deck, hotCue, position, track);
}

bool History::add (const juce::String& name, std::unique_ptr<CheckedStep> step)
{
    // An edit made by an undo or redo is part of that step, not a new one.
    if (manager.isPerformingUndoRedo())
        return false;
    forgetDeleted();
    // Taken before release(), since the manager owns the step from then on and may delete it
    // during perform().
    Entry entry { step.get(), step->token };
    manager.beginNewTransaction (name);
    if (! manager.perform (step.release()))
        return false;

    // The steps that could have been redone are gone now.
    entries.resize (next);
    entries.push_back (entry);
    // With three entries and next at 2, the third is cut, the new one takes its place and next
    // becomes 3.
    next = entries.size();
    // Storing the new step can make the manager drop old ones to stay within its limits.
    forgetDeleted();
    return true;
}

History::Outcome History::undo()
{
    forgetDeleted();
    if (! manager.canUndo())
        return { false, "nothing to take back" };
    // With next at 0 the subtraction wraps to a huge index, which stepAt() answers with null; the
    // manager is then asked without a check.
    if (auto* step = stepAt (next - 1))
        if (const auto why = step->whyNotUndo(); why.isNotEmpty())
            return { false, why };

    // Read before the undo, after which the manager would describe the step before it.
    const auto name = manager.getUndoDescription();
    manager.undo();
    if (next > 0)
        --next;
    return { true, name.isEmpty() ? juce::String ("back") : "back: " + name };
}

History::Outcome History::redo()
{
    forgetDeleted();
    if (! manager.canRedo())
        return {};
    if (auto* step = stepAt (next))
        if (const auto why = step->whyNotRedo(); why.isNotEmpty())
            return { false, why };

    manager.redo();
    next = std::min (next + 1, entries.size());
    return { true, {} };
}

CheckedStep* History::stepAt (size_t i) const
{
    // Every step reports the framework's default size, so the stored units
    // tell whether the manager holds exactly the steps added here.
    const bool aligned = manager.getNumberOfUnitsTakenUpByStoredCommands() == (int) entries.size() * 10
                         && manager.canUndo() == (next > 0) && manager.canRedo() == (next < entries.size());
    // The token is tested before the pointer is handed out. Three entries must match 30 stored
    // units, or the positions cannot be relied on and no step is returned.
    if (! aligned || i >= entries.size() || entries[i].token.expired())
        return nullptr;
    return entries[i].step;
}

void History::forgetDeleted()
{
    // The manager drops its oldest steps first.
    size_t gone = 0;
    while (gone < entries.size() && entries[gone].token.expired())
        ++gone;
    if (gone == 0)
        return;
    entries.erase (entries.begin(), entries.begin() + (std::ptrdiff_t) gone);
    // Keeps next on the same step: with two gone, 4 becomes 2. If undone steps were dropped as
    // well, it stops at 0.
    next = next > gone ? next - gone : 0;
}

} // namespace corandel
