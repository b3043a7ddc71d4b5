#include "RouterRig.h"

#include <set>

namespace corandel::test
{
namespace
{

// Steps: a note, a 14-bit fader (CC 20/52 on channel 3), a plain CC and a
// pitch bend, around controls that are never asked for.
const juce::String kFourSteps = mapWith (
    R"({"action": "deck.play", "deck": 1, "label": "PLAY", "midi": {"type": "note", "channel": 1, "number": 11}},
       {"action": "deck.play", "deck": 1, "shifted": true, "midi": {"type": "note", "channel": 1, "number": 71}},
       {"action": "ch.fader", "deck": 1, "midi": {"type": "cc14", "channel": 3, "msb": 20, "lsb": 52}},
       {"action": "ch.vu", "deck": 1, "midi": {"type": "cc", "channel": 1, "number": 2}},
       {"action": "unknown", "midi": {"type": "note", "channel": 1, "number": 90}},
       {"action": "deck.cue", "deck": 1, "midi": {"type": "note", "channel": 1, "number": 11}},
       {"action": "ch.filter", "deck": 2, "midi": {"type": "cc", "channel": 2, "number": 23}},
       {"action": "deck.tempo", "deck": 2, "midi": {"type": "pitchbend", "channel": 2}})");

class CheckRig : public RouterRig
{
protected:
    Router::Port& startFourSteps (const juce::String& name = "RIG")
    {
        auto& port = openPort (kFourSteps, name);
        router->startCheck (name);
        EXPECT_TRUE (router->checking.load());
        EXPECT_EQ (router->checkSteps.size(), 4u);
        return port;
    }

    void hear (const juce::MidiMessage& m, const juce::String& port = "RIG")
    {
        feed (m, port);
        deliver();
    }

    std::vector<juce::String> results() const
    {
        std::vector<juce::String> out;
        for (const auto& step : router->checkSteps)
            out.push_back (step.result);
        return out;
    }
};

} // namespace

TEST_F (CheckRig, StepsOnTheDdjSb3MapLeaveOutWhatCannotBeAskedFor)
{
    const auto& port = openBuiltIn ("DDJ-SB3", "DDJ-SB3 MIDI 1");
    router->startCheck ("DDJ-SB3 MIDI 1");
    ASSERT_TRUE (router->checking.load());
    EXPECT_EQ (router->checkPort, "DDJ-SB3 MIDI 1");
    EXPECT_EQ (router->checkIndex, 0);

    // The same filter written out independently, over the map in its order.
    std::vector<int> expected;
    std::set<std::tuple<int, int, int>> keys;
    const auto& map = router->maps[(size_t) port.mapIndex];
    for (int i = 0; i < (int) map.bindings.size(); ++i)
    {
        const auto& b = map.bindings[(size_t) i];
        const bool otherPadPage = b.action.startsWith ("deck.pad.")
                                  && (b.mode > 1 || (b.padMode.isNotEmpty() && b.padMode != "hotcue"));
        if (b.output || b.shifted || b.action == "unknown" || otherPadPage)
            continue;
        if (keys.insert ({ b.midi.type, b.midi.channel, b.midi.number }).second)
            expected.push_back (b.control);
    }

    ASSERT_EQ (router->checkSteps.size(), expected.size());
    int pads = 0;
    std::set<std::tuple<int, int, int>> seen;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& step = router->checkSteps[i];
        EXPECT_EQ (step.binding.control, expected[i]) << i;
        EXPECT_TRUE (step.result.isEmpty());
        EXPECT_EQ (step.heard, MidiKey());
        EXPECT_FALSE (step.binding.shifted || step.binding.output) << i;
        EXPECT_TRUE (seen.insert ({ step.binding.midi.type, step.binding.midi.channel, step.binding.midi.number }).second);
        pads += step.binding.action.startsWith ("deck.pad.") ? 1 : 0;
    }
    // Each deck's eight pads once, on their hot-cue page; the other seven
    // pages and every SHIFT layer are left out.
    EXPECT_EQ (pads, 32);
    EXPECT_LT (router->checkSteps.size(), map.bindings.size() / 4);
    EXPECT_EQ (router->checkSteps.front().binding.action, "deck.play");
}

TEST_F (CheckRig, AnsweringTheStepsInTurn)
{
    startFourSteps();
    EXPECT_EQ (router->checkSteps[0].binding.label, "PLAY");   // the first of two on note 11
    EXPECT_EQ (router->checkSteps[1].binding.midi, (MidiKey { MidiKey::cc14, 3, 20, 52 }));

    // Note-offs, a note-on of velocity 0 and pitch bend never answer, nor act.
    hear (juce::MidiMessage::noteOff (1, 11));
    hear (noteOn (1, 11, 0));
    hear (juce::MidiMessage::pitchWheel (1, 8192));
    EXPECT_EQ (router->checkIndex, 0);
    EXPECT_FALSE (router->checkMismatch);
    EXPECT_TRUE (posted().empty());

    hear (noteOn (1, 11));
    EXPECT_EQ (router->checkSteps[0].result, "ok");
    EXPECT_EQ (router->checkSteps[0].heard, (MidiKey { MidiKey::note, 1, 11, -1 }));
    EXPECT_EQ (router->checkIndex, 1);
    EXPECT_EQ (posted(), (std::vector<UiEvent> { { Router::Ui::checkHeard, 0, 0, "note 11 ch 1" } }));

    // The button pressed again is no mismatch on the next step.
    hear (noteOn (1, 11));
    EXPECT_FALSE (router->checkMismatch);
    EXPECT_TRUE (posted().empty());

    // The 14-bit step by its LSB half; then its MSB and the knob's next
    // values are ignored.
    hear (ccMessage (3, 52, 10));
    EXPECT_EQ (router->checkSteps[1].result, "ok");
    EXPECT_EQ (router->checkSteps[1].heard, (MidiKey { MidiKey::cc, 3, 52, -1 }));
    hear (ccMessage (3, 20, 64));
    hear (ccMessage (3, 52, 11));
    EXPECT_EQ (router->checkIndex, 2);
    EXPECT_FALSE (router->checkMismatch);

    // The right number on the wrong channel is a mismatch; THIS ONE takes it.
    hear (ccMessage (5, 23, 100));
    EXPECT_TRUE (router->checkMismatch);
    EXPECT_TRUE (router->heardValid);
    EXPECT_EQ (router->heardPort, "RIG");
    EXPECT_EQ (router->heardKey, (MidiKey { MidiKey::cc, 5, 23, -1 }));
    EXPECT_EQ (router->heardValue, 100);
    EXPECT_EQ (router->checkIndex, 2);
    posted();
    router->fixCheckStep();
    EXPECT_EQ (router->checkSteps[2].result, "fixed");
    EXPECT_EQ (router->checkSteps[2].heard, (MidiKey { MidiKey::cc, 5, 23, -1 }));
    EXPECT_FALSE (router->checkMismatch);
    // The fixed knob turning on is not a mismatch either.
    hear (ccMessage (5, 23, 101));
    EXPECT_FALSE (router->checkMismatch);

    // A pitch-bend step: a note or CC is a mismatch; SKIP of the last step ends the CHECK.
    router->fixCheckStep();                 // no mismatch held: nothing
    EXPECT_EQ (router->checkIndex, 3);
    hear (ccMessage (2, 0, 1));
    EXPECT_TRUE (router->checkMismatch);
    router->skipCheckStep();
    EXPECT_FALSE (router->checking.load());
    EXPECT_EQ (results(), (std::vector<juce::String> { "ok", "ok", "fixed", "skipped" }));

    // After the end: skip and fix do nothing, and the controller acts again.
    router->skipCheckStep();
    router->fixCheckStep();
    EXPECT_EQ (results(), (std::vector<juce::String> { "ok", "ok", "fixed", "skipped" }));
    EXPECT_TRUE (sent().empty());
    hear (noteOn (1, 11));
    EXPECT_EQ (sent(), (std::vector<Sent> { { Cmd::playPause, 0 }, { Cmd::cuePress, 0 } }));
}

TEST_F (CheckRig, AFourteenBitStepIsAnsweredByEitherHalf)
{
    for (const int number : { 20, 52 })
    {
        startFourSteps();
        hear (noteOn (1, 11));
        hear (ccMessage (3, number, 64));
        EXPECT_EQ (router->checkSteps[1].result, "ok") << number;
        EXPECT_EQ (router->checkSteps[1].heard.number, number);
        router->stopCheck();
        router->openPorts.clear();
        router->maps.clear();
    }
}

TEST_F (CheckRig, ThisOneStoresWhatWasHeardAndAnotherControlAfterwardsAnswersOk)
{
    startFourSteps();
    hear (noteOn (1, 12));
    EXPECT_TRUE (router->checkMismatch);
    hear (noteOn (1, 11));
    EXPECT_FALSE (router->checkMismatch);
    EXPECT_EQ (router->checkSteps[0].result, "ok");

    hear (noteOn (2, 60, 77));
    router->fixCheckStep();
    EXPECT_EQ (router->checkSteps[1].result, "fixed");
    EXPECT_EQ (router->checkSteps[1].heard, (MidiKey { MidiKey::note, 2, 60, -1 }));
}

TEST_F (CheckRig, OtherPortsActWhileOneIsUnderCheckAndStopKeepsTheResults)
{
    startFourSteps();
    openPort (kFourSteps, "OTHER");
    feed (noteOn (1, 11), "OTHER");
    EXPECT_EQ (sent(), (std::vector<Sent> { { Cmd::playPause, 0 }, { Cmd::cuePress, 0 } }));
    deliver();
    EXPECT_EQ (router->checkIndex, 0);

    hear (noteOn (1, 11));
    router->stopCheck();
    EXPECT_FALSE (router->checking.load());
    EXPECT_EQ (results(), (std::vector<juce::String> { "ok", "", "", "" }));
    hear (ccMessage (3, 20, 1));
    EXPECT_EQ (router->checkSteps[1].result, "");
}

TEST_F (CheckRig, AMapOfMetersAndLedsOnlyDoesNotStart)
{
    startFourSteps();
    router->stopCheck();

    openPort (mapWith (R"({"action": "ch.vu", "deck": 1, "midi": {"type": "cc", "channel": 1, "number": 2}},
                          {"action": "master.vu_l", "midi": {"type": "cc", "channel": 1, "number": 3}},
                          {"action": "deck.play", "deck": 1, "direction": "out", "midi": {"type": "note", "channel": 1, "number": 4}})"),
              "METERS");
    router->startCheck ("METERS");
    EXPECT_FALSE (router->checking.load());
    EXPECT_TRUE (router->checkSteps.empty());

    // A port that is gone or has no map leaves everything as it was.
    startFourSteps();
    hear (noteOn (1, 11));
    router->startCheck ("GONE");
    openPort (kFourSteps, "BARE").mapIndex = -1;
    router->startCheck ("BARE");
    EXPECT_TRUE (router->checking.load());
    EXPECT_EQ (router->checkIndex, 1);
    EXPECT_EQ (router->checkPort, "RIG");
}

TEST_F (CheckRig, ChoosingAMapByTitle)
{
    auto& port = openPort (kFourSteps);
    const int rig = port.mapIndex;
    openPort (mapWith ("", R"("port_names": ["X"])"), "SPARE");   // a second map of the same title
    router->sendLeds (port);
    ASSERT_EQ (port.ledState.size(), 8u);

    router->chooseMap ("RIG", "Test Rig");
    EXPECT_EQ (port.mapIndex, rig + 1);    // the last of two equal titles
    EXPECT_TRUE (port.ledState.empty());

    router->chooseMap ("RIG", "Pioneer DJ DDJ-400");
    EXPECT_EQ (router->ports().front().mapTitle, "Pioneer DJ DDJ-400");
    router->chooseMap ("RIG", "Pioneer DJ DDJ-400  (verified)");
    EXPECT_EQ (port.mapIndex, -1);
    router->chooseMap ("RIG", {});
    EXPECT_EQ (port.mapIndex, -1);
    EXPECT_EQ (router->ports().front().mapTitle, "");

    router->maps[(size_t) rig].vendor = "Other";
    router->chooseMap ("RIG", "Other Rig");
    EXPECT_EQ (port.mapIndex, rig);
    EXPECT_EQ (port.ledState, std::vector<int> (8, Router::kLedUnsent));
    router->chooseMap ("NOT OPEN", "Test Rig");
    EXPECT_EQ (port.mapIndex, rig);
}

TEST_F (CheckRig, AChangeOfTheCheckedPortsMapStopsTheCheckAndRefusesItsSave)
{
    const int checked = startFourSteps().mapIndex;
    openPort (kFourSteps, "SPARE");
    hear (noteOn (1, 11));

    // Another map of the same title is another map.
    router->chooseMap ("RIG", "Test Rig");   // the last "Test Rig" is SPARE's copy
    EXPECT_FALSE (router->checking.load());
    hear (ccMessage (3, 20, 64));
    EXPECT_EQ (router->checkSteps[1].result, "");

    const auto refused = router->writeCheckedMap();
    EXPECT_FALSE (refused.saved);
    EXPECT_EQ (refused.text, "not saved: RIG uses another map than the one checked, CHECK it again");
    EXPECT_FALSE (Router::userFolder().exists());

    // Back on the checked map, the same results can be saved.
    router->openPorts.front()->mapIndex = checked;
    EXPECT_TRUE (router->writeCheckedMap().saved);
}

TEST_F (CheckRig, ReadingTheMapsAgainStopsACheckChoosingTheSameMapDoesNot)
{
    startFourSteps();
    router->chooseMap ("RIG", "Test Rig");
    EXPECT_TRUE (router->checking.load());
    hear (noteOn (1, 11));
    EXPECT_EQ (router->checkIndex, 1);

    // The maps are parsed again: the steps' control positions may mean
    // other controls now.
    router->loadMaps();
    EXPECT_FALSE (router->checking.load());
    EXPECT_EQ (router->writeCheckedMap().text, "nothing was checked");   // RIG has no map now

    // A rescan that does not give the port its checked map back stops it too.
    startFourSteps ("AGAIN");
    router->rescan();
    EXPECT_FALSE (router->checking.load());
}

TEST_F (CheckRig, SavingTheCheckedMap)
{
    EXPECT_EQ (router->writeCheckedMap().text, "nothing was checked");

    startFourSteps();
    hear (noteOn (1, 11));
    hear (ccMessage (4, 20, 1));
    router->fixCheckStep();
    router->skipCheckStep();
    router->stopCheck();

    const auto outcome = router->writeCheckedMap();
    EXPECT_TRUE (outcome.saved);
    EXPECT_EQ (outcome.text, "saved: test-rig.tarnmap  (it is used from now on)");

    const auto file = Router::userFolder().getChildFile ("test-rig.tarnmap");
    const auto text = file.loadFileAsString();
    EXPECT_TRUE (text.contains ("\r\n"));
    const auto json = juce::JSON::parse (text);
    EXPECT_EQ (json["status"].toString(), "spec");
    const auto midi = json["controls"][2]["midi"];
    EXPECT_EQ (midi["type"].toString(), "cc");
    EXPECT_EQ ((int) midi["channel"], 4);
    EXPECT_EQ ((int) midi["number"], 20);
    EXPECT_FALSE (midi.hasProperty ("msb") || midi.hasProperty ("lsb"));
    EXPECT_EQ (json["notes"][0].toString(),
               "CHECK " + juce::Time::getCurrentTime().formatted ("%Y-%m-%d")
                   + " on 'RIG': 1 answered as written, 1 fixed, 2 skipped.");

    // The maps were read again: the saved map stands among the built-in ones.
    EXPECT_TRUE (std::any_of (router->maps.begin(), router->maps.end(),
                              [] (const ControllerMap& m) { return m.title() == "Test Rig"; }));
}

} // namespace corandel::test
