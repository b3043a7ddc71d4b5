/*
 * Tests the files that hold learned bindings: how a port's name becomes a file name, the exact
 * bytes written, what reading makes of good, damaged and missing files, and how the open port's
 * list and its file are kept in step. Tests write through saveLearned or put raw text in place,
 * then read back through loadLearned, which gives the bindings, or learnedfile::read, which also
 * tells the file's state. That state matters for the next write, since a damaged file is copied
 * aside before it is replaced. The last test makes sure that the files are written without the
 * router's mutex held.
 */
#include "RouterRig.h"

#include "control/LearnedFiles.h"
#include "support/RenameWatch.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <thread>

namespace corandel::test
{
namespace
{

// The LSB number stays -1, as in a binding that has just been read, because the file does not
// store it.
Binding learnedBinding (const juce::String& action, int deck, int type, int channel, int number,
                        int encoding = Binding::absolute, const juce::String& pad = {})
{
    Binding b;
    b.action = action;
    b.deck = deck;
    b.padMode = pad;
    b.midi = { type, channel, number, -1 };
    b.encoding = encoding;
    return b;
}

// What the file keeps of a binding.
void expectSameLearned (const std::vector<Binding>& got, const std::vector<Binding>& want)
{
    // The sizes must agree first, since the loop indexes want by the length of got. A failed
    // ASSERT leaves this helper but not the test that called it.
    ASSERT_EQ (got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
    {
        EXPECT_EQ (got[i].action, want[i].action) << i;
        EXPECT_EQ (got[i].deck, want[i].deck) << i;
        EXPECT_EQ (got[i].padMode, want[i].padMode) << i;
        EXPECT_EQ (got[i].midi, want[i].midi) << i;
        EXPECT_EQ (got[i].encoding, want[i].encoding) << i;
        EXPECT_EQ (got[i].control, -1) << i;
        EXPECT_FALSE (got[i].hasLed || got[i].shifted || got[i].output) << i;
    }
}

// Takes the bytes as they lie on disk, carriage returns included, which the comparisons with \r\n
// depend on.
juce::String bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block.toString();
}

// Finds the copies by the learned file's own name followed by a ".damaged-" part, in the same
// folder and not below it.
juce::Array<juce::File> damagedCopiesBeside (const juce::File& file)
{
    return file.getParentDirectory().findChildFiles (juce::File::findFiles, false,
                                                     file.getFileName() + "*.damaged-*");
}

} // namespace

TEST (SafeName, LegalLowerCaseWithHyphens)
{
    // Letters become lower case, each space becomes a hyphen and characters not allowed in file
    // names are dropped. Hyphens are not merged: in "FLX6 / DDJ" the slash goes and the spaces on
    // both sides of it stay, giving "flx6--ddj".
    const std::vector<std::pair<juce::String, juce::String>> rows {
        { "DDJ-400", "ddj-400" },
        { "Mix 2 MIDI", "mix-2-midi" },
        { "DDJ-SB3 MIDI 1", "ddj-sb3-midi-1" },
        { "Port: A/B", "port-ab" },
        { "a\"b#c@d,e;f:g<h>i*j^k|l?m\\n/o", "abcdefghijklmno" },
        { "Pioneer DJ-DDJ-FLX6 / DDJ-FLX6-GT", "pioneer-dj-ddj-flx6--ddj-flx6-gt" },
        { "Acme-Mix 2", "acme-mix-2" },
        { "", "" },
    };
    for (const auto& [text, want] : rows)
        EXPECT_EQ (safeName (text), want) << text;

    // Different names can therefore share one file.
    EXPECT_EQ (safeName ("DDJ 400"), safeName ("ddj-400"));
    // A limit on the length, so that a very long port name still gives a usable file name.
    EXPECT_LE (safeName (juce::String::repeatedString ("x", 300)).length(), 128);
}

TEST_F (RouterRig, LearnedFilesLieInTheLearnedFolderByTheSafeName)
{
    EXPECT_EQ (Router::learnedFile ("DDJ-400"),
               support.getChildFile ("Mappings").getChildFile ("learned").getChildFile ("ddj-400.json"));
    EXPECT_EQ (Router::learnedFile ("Mix 2 MIDI").getFileName(), "mix-2-midi.json");
    // Names alike but for case share one file.
    EXPECT_EQ (Router::learnedFile ("DDJ-400"), Router::learnedFile ("ddj-400"));
}

// Pins the format down to key order, indentation and line ends, so a change that still parses but
// rewrites users' files differently is noticed.
TEST_F (RouterRig, OneLearnedControlIsWrittenByteForByte)
{
    Router::saveLearned ("DDJ-400", { learnedBinding ("deck.play", 1, MidiKey::note, 1, 11) });
    EXPECT_EQ (bytesOf (Router::learnedFile ("DDJ-400")),
               "[\r\n"
               "  {\r\n"
               "    \"action\": \"deck.play\",\r\n"
               "    \"deck\": 1,\r\n"
               "    \"midi\": {\r\n"
               "      \"type\": \"note\",\r\n"
               "      \"channel\": 1,\r\n"
               "      \"number\": 11,\r\n"
               "      \"encoding\": \"absolute\"\r\n"
               "    }\r\n"
               "  }\r\n"
               "]");

    // pad_mode is written just when the binding has one; the first file above has no such key. The
    // encoding is written even when it is absolute.
    Router::saveLearned ("DDJ-400", { learnedBinding ("deck.pad.3", 2, MidiKey::cc, 5, 40, Binding::relative64, "roll") });
    EXPECT_EQ (bytesOf (Router::learnedFile ("DDJ-400")),
               "[\r\n"
               "  {\r\n"
               "    \"action\": \"deck.pad.3\",\r\n"
               "    \"deck\": 2,\r\n"
               "    \"pad_mode\": \"roll\",\r\n"
               "    \"midi\": {\r\n"
               "      \"type\": \"cc\",\r\n"
               "      \"channel\": 5,\r\n"
               "      \"number\": 40,\r\n"
               "      \"encoding\": \"relative_64\"\r\n"
               "    }\r\n"
               "  }\r\n"
               "]");

    // An empty list leaves a file holding an empty array; the file is not deleted.
    Router::saveLearned ("DDJ-400", {});
    EXPECT_EQ (bytesOf (Router::learnedFile ("DDJ-400")), "[]");
}

TEST_F (RouterRig, LearnedFilesReadBackToTheSameList)
{
    // Covers the four encodings, the ends of the ranges, such as channel 16 with number 127 and
    // notes and controls at 0, a pad mode, and an empty action, which must survive as well.
    const std::vector<Binding> list {
        learnedBinding ("deck.play", 1, MidiKey::note, 1, 11),
        learnedBinding ("deck.jog_scratch", 2, MidiKey::cc, 2, 33, Binding::relative2c),
        learnedBinding ("browse.turn", 0, MidiKey::cc, 16, 127, Binding::relative64),
        learnedBinding ("fx.select", 0, MidiKey::cc, 3, 0, Binding::relativeSignbit),
        learnedBinding ("deck.tempo", 4, MidiKey::pitchbend, 7, 0),
        learnedBinding ("deck.pad.8", 3, MidiKey::note, 10, 0, Binding::absolute, "loop"),
        learnedBinding ("", 0, MidiKey::note, 1, 1),
    };
    Router::saveLearned ("Mix 2", list);
    expectSameLearned (Router::loadLearned ("Mix 2"), list);
    // Another spelling of the port's name leads to the same file.
    expectSameLearned (Router::loadLearned ("MIX 2"), list);

    std::vector<Binding> read;
    EXPECT_EQ (learnedfile::read (Router::learnedFile ("Mix 2"), read), learnedfile::Read::intact);

    // A 14-bit control keeps its MSB under "cc"; the LSB is not written.
    Router::saveLearned ("Mix 2", { learnedBinding ("ch.fader", 1, MidiKey::cc14, 1, 19) });
    expectSameLearned (Router::loadLearned ("Mix 2"), { learnedBinding ("ch.fader", 1, MidiKey::cc, 1, 19) });
}

// Each row gives a file's text, the state that read() must report and the number of bindings that
// must still come out of it. The two are independent: a damaged file can yield bindings.
TEST_F (RouterRig, HostileLearnedFilesGiveTheirStatedResult)
{
    using R = learnedfile::Read;
    const juce::String valid = R"({"action": "deck.play", "deck": 1, "midi": {"type": "note", "channel": 1, "number": 11}})";
    juce::String many = "[";
    for (int i = 0; i < 5000; ++i)
        many << (i > 0 ? "," : "") << valid;
    many << "]";

    struct Row
    {
        const char* what;
        juce::String text;
        R read;
        size_t bindings;
    };
    // One bad element makes the file damaged but does not cost its valid neighbours. A missing
    // action is tolerated, a missing midi part is not. The huge row is kMaxBytes spaces plus two
    // brackets, so two bytes over the limit. Of the 5000 bindings the first kMaxBindings are kept,
    // and the file counts as damaged because the rest were left out.
    const std::vector<Row> rows {
        { "not JSON", "this is { not json", R::damaged, 0 },
        { "empty", "", R::damaged, 0 },
        { "an object", "{" + valid.fromFirstOccurrenceOf ("{", false, false), R::damaged, 0 },
        { "a number", "42", R::damaged, 0 },
        { "channel 17", R"([{"action": "ch.fader", "deck": 1, "midi": {"type": "cc", "channel": 17, "number": 3}}, )" + valid + "]",
          R::damaged, 1 },
        { "midi missing", R"([{"action": "ch.fader"}, 7, "text", )" + valid + "]", R::damaged, 1 },
        { "missing action", R"([{"deck": 2, "midi": {"type": "cc", "channel": 1, "number": 3}}])", R::intact, 1 },
        { "huge", "[" + juce::String::repeatedString (" ", (int) learnedfile::kMaxBytes) + "]", R::damaged, 0 },
        { "deeply nested", juce::String::repeatedString ("[", 200000) + juce::String::repeatedString ("]", 200000),
          R::damaged, 0 },
        { "5000 bindings", many, R::damaged, (size_t) learnedfile::kMaxBindings },
        { "an empty array", "[]", R::intact, 0 },
        { "a byte-order mark", juce::String::fromUTF8 ("\xef\xbb\xbf") + "[" + valid + "]", R::intact, 1 },
    };

    const auto file = Router::learnedFile ("HOSTILE");
    // The text is put in place directly and not by saveLearned, so the folder has to exist
    // already.
    file.getParentDirectory().createDirectory();
    for (const auto& row : rows)
    {
        // The null line-end argument makes JUCE write the text unchanged instead of converting its
        // line ends.
        file.replaceWithText (row.text, false, false, nullptr);
        std::vector<Binding> read;
        EXPECT_EQ (learnedfile::read (file, read), row.read) << row.what;
        EXPECT_EQ (read.size(), row.bindings) << row.what;
        // loadLearned must hand over the same bindings, even from a file that read() calls
        // damaged.
        EXPECT_EQ (Router::loadLearned ("HOSTILE").size(), row.bindings) << row.what;
    }

    // The missing action reads as empty; the actions ignore it.
    file.replaceWithText (rows[6].text);
    // Row 6 is "missing action"; a row inserted before it would shift this index.
    EXPECT_EQ (Router::loadLearned ("HOSTILE").front().action, "");
    EXPECT_EQ (Router::loadLearned ("HOSTILE").front().deck, 2);

    file.deleteFile();
    std::vector<Binding> read;
    EXPECT_EQ (learnedfile::read (file, read), R::missing);

    // A folder or a pipe named like the file is never opened: reading a pipe
    // with no writer would wait for ever.
    file.createDirectory();
    EXPECT_EQ (learnedfile::read (file, read), R::notAFile);
    // The folder has to go first, because mkfifo fails when the path already exists.
    file.deleteRecursively();
    ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (learnedfile::read (file, read), R::notAFile);
    EXPECT_TRUE (Router::loadLearned ("HOSTILE").empty());

    // Writing over the pipe replaces it and copies nothing aside.
    Router::saveLearned ("HOSTILE", { learnedBinding ("deck.sync", 1, MidiKey::note, 1, 88) });
    EXPECT_EQ (learnedfile::read (file, read), R::intact);
    EXPECT_TRUE (damagedCopiesBeside (file).isEmpty());
}

// Someone who edits the file by hand and slips must not lose the work to the next capture. The
// text here lacks a comma after the action.
TEST_F (RouterRig, ABrokenLearnedFileIsKeptAsideBeforeTheNextWrite)
{
    const auto file = Router::learnedFile ("DDJ-400");
    file.getParentDirectory().createDirectory();
    const juce::String typo = R"([{"action": "deck.play" "deck": 1, "midi": {"type": "note", "channel": 1, "number": 11}}])";
    file.replaceWithText (typo);
    EXPECT_TRUE (Router::loadLearned ("DDJ-400").empty());

    Router::saveLearned ("DDJ-400", { learnedBinding ("deck.cue", 1, MidiKey::note, 1, 12) });
    const auto copies = damagedCopiesBeside (file);
    ASSERT_EQ (copies.size(), 1);
    // The copy holds the user's text unchanged, while the learned file itself is already the new
    // one.
    EXPECT_EQ (copies[0].loadFileAsString(), typo);
    EXPECT_EQ (Router::loadLearned ("DDJ-400").size(), 1u);

    // A file that reads whole is simply replaced.
    Router::saveLearned ("DDJ-400", {});
    EXPECT_EQ (damagedCopiesBeside (file).size(), 1);

    // So is one element the reader had to leave out.
    file.replaceWithText (R"([{"action": "ch.fader", "deck": 1, "midi": {"type": "cc", "channel": 17, "number": 3}}])");
    Router::saveLearned ("DDJ-400", {});
    // Both copies must still be there, so a second copy made moments after the first needs a name
    // of its own.
    EXPECT_EQ (damagedCopiesBeside (file).size(), 2);
}

TEST_F (RouterRig, ForgetAndSetReplaceTheOpenPortsListAndItsFile)
{
    const std::vector<Binding> three {
        learnedBinding ("deck.play", 1, MidiKey::note, 1, 11),
        learnedBinding ("deck.cue", 1, MidiKey::note, 1, 12),
        learnedBinding ("ch.fader", 1, MidiKey::cc, 1, 19),
    };
    auto& port = openPort (mapWith (""), "DDJ-400");
    router->setLearned ("DDJ-400", three);
    expectSameLearned (port.learned, three);
    expectSameLearned (Router::loadLearned ("DDJ-400"), three);

    // Forgetting returns the removed bindings, which is all that an undo needs.
    const auto taken = router->forgetLearned ("DDJ-400");
    expectSameLearned (taken, three);
    EXPECT_TRUE (port.learned.empty());
    EXPECT_EQ (bytesOf (Router::learnedFile ("DDJ-400")), "[]");
    EXPECT_EQ (router->ports().front().learnedCount, 0);

    // Its undo puts them back, in memory and on disk.
    router->setLearned ("DDJ-400", taken);
    expectSameLearned (port.learned, three);
    expectSameLearned (Router::loadLearned ("DDJ-400"), three);

    // A port that is not open: forgetting changes nothing, setting writes the file.
    Router::saveLearned ("GONE", three);
    // GONE has a file but no open port, so the empty result says nothing about the file, which
    // stays as it was.
    EXPECT_TRUE (router->forgetLearned ("GONE").empty());
    expectSameLearned (Router::loadLearned ("GONE"), three);
    router->setLearned ("GONE", { three[2] });
    expectSameLearned (Router::loadLearned ("GONE"), { three[2] });
    expectSameLearned (port.learned, three);

    // The name is matched exactly: another case is another port.
    EXPECT_TRUE (router->forgetLearned ("ddj-400").empty());
    // Both spellings lead to the same file, yet the lookup among open ports compares case, so the
    // open port keeps its three bindings.
    EXPECT_EQ (port.learned.size(), 3u);
}

// File access can be slow, and whatever waits for the router's mutex would wait with it.
TEST_F (RouterRig, LearnedFilesAreWrittenWithTheMutexFree)
{
    openPort (mapWith (""), "DDJ-400");
    router->setLearnTarget ("deck.play", 1, {});

    // Set after the port is open and LEARN is armed, so that just the three writes below are
    // counted.
    watchedMutex = &router->mutex;
    feed (juce::MidiMessage::noteOn (1, 11, (juce::uint8) 100), "DDJ-400");
    deliver();
    router->setLearned ("DDJ-400", {});
    // Writes the file again although setLearned has already emptied the list, which makes the
    // third rename.
    router->forgetLearned ("DDJ-400");
    // Cleared before the test ends, so that no pointer to the router's mutex is left behind.
    watchedMutex = nullptr;

    // One rename per write. Without this count, the 0 below would also pass if the watch had seen
    // nothing.
    EXPECT_EQ (renamesSeen.load(), 3);
    EXPECT_EQ (renamesUnderTheMutex.load(), 0);
}

} // namespace corandel::test
