/*
 * Checks how Router gathers controller maps, pairs them with port names and hands events to the
 * message thread. The plain tests call its static functions on map lists read from scratch folders
 * or parsed from generated JSON, with no Router built. The fixture tests build a Router on an
 * Engine, after the application-support folder has been pointed at a scratch one. Events posted by
 * a Router reach onUi only when a test pumps the message queue itself, so a test can look at the
 * state before and after delivery. Several tests place ports straight into the router or call its
 * handlers, which keeps them independent of connected hardware.
 */
#include "control/Router.h"
#include "engine/Engine.h"
#include "library/Folders.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>

namespace juce
{
// The Linux message loop's own pump; lets a test deliver queued callAsync
// messages without a modal loop.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace corandel
{
namespace
{

// Drains the queue on the calling thread. Passing true makes the pump return false once nothing is
// waiting, which ends the loop early; the limit of 100 keeps a message that posts itself again
// from hanging the test.
void deliverQueuedMessages()
{
    for (int i = 0; i < 100 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

// Builds the text of a complete map with exactly one binding, which is why tests can tell it from
// a built-in map by a binding count of 1. The ports argument is pasted in unquoted, so it must
// already be a JSON array such as ["DDJ-400"]. The other arguments are not escaped and must hold
// no quotes or backslashes.
juce::String userMap (const juce::String& vendor, const juce::String& model, const juce::String& status,
                      const juce::String& ports = "[]")
{
    return R"({"format": "tarnmap/1", "status": ")" + status + R"(", "controller": {"vendor": ")" + vendor
           + R"(", "model": ")" + model + R"(", "port_names": )" + ports
           + R"(}, "controls": [{"action": "deck.play", "deck": 1, "midi": {"type": "note", "channel": 1, "number": 11}}]})";
}

// Uses EXPECT rather than ASSERT because an ASSERT cannot return from a function with a result;
// after a parse failure the test is marked failed but carries on with whatever the map holds.
ControllerMap mapOf (const juce::String& text)
{
    ControllerMap map;
    juce::String error;
    EXPECT_TRUE (ControllerMap::parseText (text, map, error)) << error;
    return map;
}

// Compares vendor and model exactly, case included, and returns null when no map fits. The pointer
// leads into the given vector, so it must be looked up again after that vector is reassigned.
const ControllerMap* find (const std::vector<ControllerMap>& maps, const juce::String& vendor, const juce::String& model)
{
    for (const auto& m : maps)
        if (m.vendor == vendor && m.model == model)
            return &m;
    return nullptr;
}

// A scratch folder that is removed again.
struct Scratch
{
    Scratch() { folder.createDirectory(); }
    ~Scratch() { folder.deleteRecursively(); }
    // Creates the parent folder first, so a name with a slash, such as "sub/nested.tarnmap", lands
    // in a subfolder.
    juce::File write (const juce::String& name, const juce::String& text) const
    {
        auto file = folder.getChildFile (name);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        return file;
    }
    // Initialised before the constructor body runs. createTempFile only picks an unused name, so
    // the constructor still has to create the folder.
    juce::File folder = juce::File::createTempFile ("router-test");
};

TEST (RouterMaps, WithoutAUserFolderTheTwentyThreeBuiltInMapsInTitleOrder)
{
    const auto maps = Router::readMaps (juce::File ("/nonexistent/Mappings"));
    ASSERT_EQ (maps.size(), 23u);
    EXPECT_EQ (maps.front().title(), "Denon DJ SC LIVE 2");
    EXPECT_EQ (maps.back().title(), "Roland DJ-505");
    // The strict comparison of raw bytes also fails on two equal titles, so it proves that the
    // titles are unique as well as sorted.
    for (size_t i = 1; i < maps.size(); ++i)
        EXPECT_LT (std::strcmp (maps[i - 1].title().toRawUTF8(), maps[i].title().toRawUTF8()), 0) << i;
}

TEST (RouterMaps, AUserMapReplacesTheBuiltInOneOfTheSameVendorAndModel)
{
    Scratch scratch;
    scratch.write ("mine.tarnmap", userMap ("Pioneer DJ", "DDJ-400", "verified", R"(["DDJ-400"])"));

    auto maps = Router::readMaps (scratch.folder);
    // The count stays at 23 because the user map takes the place of a built-in one; the changed
    // status and the single binding show that the whole map was swapped, not merged.
    ASSERT_EQ (maps.size(), 23u);
    const auto* ddj400 = find (maps, "Pioneer DJ", "DDJ-400");
    ASSERT_NE (ddj400, nullptr);
    EXPECT_EQ (ddj400->status, "verified");
    EXPECT_EQ (ddj400->bindings.size(), 1u);

    // Only the case of the model differs, and that is enough to make it another controller: 23 + 1
    // = 24. The first file is still in the folder, so the upper-case map keeps its "verified"
    // status.
    scratch.write ("lower.tarnmap", userMap ("Pioneer DJ", "ddj-400", "spec"));
    maps = Router::readMaps (scratch.folder);
    ASSERT_EQ (maps.size(), 24u);
    EXPECT_NE (find (maps, "Pioneer DJ", "ddj-400"), nullptr);
    EXPECT_EQ (find (maps, "Pioneer DJ", "DDJ-400")->status, "verified");
}

TEST (RouterMaps, OfTwoUserMapsOfOneModelTheOneListedLaterWins)
{
    Scratch scratch;
    scratch.write ("a.tarnmap", userMap ("Numark", "NS4FX", "first"));
    scratch.write ("b.tarnmap", userMap ("Numark", "NS4FX", "second"));

    // The order in which a folder is listed depends on the file system, so the expected winner is
    // taken from the same kind of listing instead of assuming that "b" follows "a".
    const auto listed = scratch.folder.findChildFiles (juce::File::findFiles, false, "*.tarnmap");
    ASSERT_EQ (listed.size(), 2);
    const juce::String later = listed[1].getFileName() == "a.tarnmap" ? "first" : "second";

    const auto maps = Router::readMaps (scratch.folder);
    ASSERT_EQ (maps.size(), 23u);
    EXPECT_EQ (find (maps, "Numark", "NS4FX")->status, later);
}

TEST (RouterMaps, BrokenUserFilesAreLeftOutSilently)
{
    Scratch scratch;
    scratch.write ("not-json.tarnmap", "{\"format\": \"tarnmap/1\", \"controller\": {\"model\": ");
    scratch.write ("other-version.tarnmap", R"({"format": "tarnmap/2", "controller": {"vendor": "A", "model": "B"}})");
    scratch.write ("no-model.tarnmap", R"({"format": "tarnmap/1", "controller": {"vendor": "A"}})");
    // Half a million open brackets would exhaust the stack of a parser that recurses once per
    // level without a limit.
    scratch.write ("deep.tarnmap", juce::String::repeatedString ("[", 500000));
    scratch.write ("empty.tarnmap", "");
    // This file and the two in subfolders hold well-formed maps, so only the extension filter and
    // a search that stays in the top folder can keep them out.
    scratch.write ("wrong-extension.json", userMap ("A", "json file", "spec"));
    scratch.write ("sub/nested.tarnmap", userMap ("A", "in a subfolder", "spec"));
    scratch.write ("learned/ddj-400.tarnmap", userMap ("A", "learned folder", "spec"));
    {
        // A valid map followed by 5 MiB of spaces is still valid JSON, so its size is the only
        // reason to refuse it. The inner block closes the stream, which flushes the file before
        // the maps are read.
        juce::FileOutputStream big (scratch.folder.getChildFile ("huge.tarnmap"));
        big << userMap ("A", "huge", "spec");
        const juce::String padding = juce::String::repeatedString (" ", 1 << 20);
        for (int i = 0; i < 5; ++i)
            big << padding;
    }
    // A pipe must not be opened (that would block); a link to a device not read.
    ASSERT_EQ (::mkfifo (scratch.folder.getChildFile ("pipe.tarnmap").getFullPathName().toRawUTF8(), 0600), 0);
    // Reading /dev/zero never reaches an end, so following this link would keep readMaps from
    // returning.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (scratch.folder.getChildFile ("zero.tarnmap"), false));

    const auto maps = Router::readMaps (scratch.folder);
    EXPECT_EQ (maps.size(), 23u);
    for (const auto& m : maps)
        EXPECT_NE (m.vendor, "A") << m.title();
}

TEST (RouterMatching, PortNamesThenModelIgnoringCaseOnlyMapsWithControls)
{
    // Indexes into this list are the expected results below. The first map has its controls cut
    // out by a text replacement that must match what userMap writes character for character.
    std::vector<ControllerMap> maps;
    maps.push_back (mapOf (userMap ("Denon DJ", "SC LIVE 2", "no_spec", R"(["SC LIVE 2"])").replace (
        R"("controls": [{"action": "deck.play", "deck": 1, "midi": {"type": "note", "channel": 1, "number": 11}}])", R"("controls": [])")));
    maps.push_back (mapOf (userMap ("Pioneer DJ", "DDJ-400", "spec", R"(["DDJ-400"])")));
    maps.push_back (mapOf (userMap ("Pioneer DJ", "DDJ-FLX6 / DDJ-FLX6-GT", "spec", R"(["DDJ-FLX6", "DDJ-FLX6-GT"])")));
    maps.push_back (mapOf (userMap ("Someone", "Widget", "spec", R"(["", "  "])")));
    // Guards that replacement: if the wording in userMap changed, nothing would be replaced, the
    // map would keep its binding and the "SC LIVE 2" case would no longer test a map without
    // controls.
    ASSERT_TRUE (maps[0].bindings.empty());

    struct Case { const char* port; int map; };
    const Case cases[] = {
        { "DDJ-FLX6-GT MIDI 1", 2 },
        { "DDJ-FLX6 24:0", 2 },
        { "ddj-400", 1 },
        { "PIONEER DDJ-400 MIDI 1", 1 },
        { "SC LIVE 2", -1 },           // that map has no controls
        { "my widget", 3 },            // by model; blank port names never match on their own
        { "Gadget", -1 },
        { "", -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Router::matchMap (maps, c.port), c.map) << c.port;

    // A whole map is tried before the next: an earlier map matching by model
    // wins over a later one matching by a port name.
    std::vector<ControllerMap> order;
    // "MIXER 1" contains both the model "MIX" of map 0 and the port name "MIXER" of map 1. Trying
    // all port names before all models would give 1; going map by map gives 0.
    order.push_back (mapOf (userMap ("A", "MIX", "spec", R"(["nothing here"])")));
    order.push_back (mapOf (userMap ("B", "Other", "spec", R"(["MIXER"])")));
    EXPECT_EQ (Router::matchMap (order, "MIXER 1"), 0);
}

TEST (RouterMatching, OwnPortsAreRecognisedInAnyCase)
{
    for (const char* name : { "TARN CORANDEL", "tarn corandel out", "Midi Through: Tarn Corandel 1" })
        EXPECT_TRUE (Router::isOwnPort (name)) << name;
    // "CORANDEL TARN" holds both words in the wrong order, so the name has to appear as one
    // phrase, not as separate words.
    for (const char* name : { "DDJ-400", "TARN", "CORANDEL TARN", "" })
        EXPECT_FALSE (Router::isOwnPort (name)) << name;
}

TEST (RouterMutex, RecursiveWithPriorityInheritance)
{
    RouterMutex mutex;
    // Tries the lock from a second thread, since the holder's own attempt would succeed on a
    // recursive mutex. The unlock happens on the thread that took the lock, and the join makes it
    // sound to read the result afterwards.
    auto anotherThreadGetsIt = [&] {
        bool got = false;
        std::thread other ([&] {
            got = mutex.try_lock();
            if (got)
                mutex.unlock();
        });
        other.join();
        return got;
    };

    EXPECT_TRUE (mutex.inheritsPriority());
    mutex.lock();
    ASSERT_TRUE (mutex.try_lock()); // the holder may take it again
    EXPECT_FALSE (anotherThreadGetsIt());
    // Two locks need two unlocks; the other thread can get the mutex only after the second.
    mutex.unlock();
    mutex.unlock();
    EXPECT_TRUE (anotherThreadGetsIt());
}

// Routers live with a message manager and read their maps from a scratch
// application-support folder, so the machine's real "Mappings" plays no part.
class RouterTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { juceInit = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    static void TearDownTestSuite() { juceInit.reset(); }

    // Runs before the test body, and so before a Router is constructed there and reads its maps.
    void SetUp() override { setAppSupportFolder (support.folder); }

    void TearDown() override
    {
        // Messages left over from one test would otherwise be delivered during a later one, as the
        // message manager is shared by the whole suite.
        deliverQueuedMessages();
        setAppSupportFolder ({});
    }

    juce::File mappings() const { return support.folder.getChildFile ("Mappings"); }

    static inline std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInit;
    Scratch support;
    // Tests create their Router as a local variable, so it is destroyed before the Engine it was
    // given.
    Engine engine;
};

TEST_F (RouterTest, UserFolderLiesUnderTheApplicationSupportFolder)
{
    EXPECT_EQ (Router::userFolder(), mappings());
    EXPECT_FALSE (mappings().exists());

    // An empty File brings back the default location. Only the path is compared; nothing is read
    // or created there.
    setAppSupportFolder ({});
    EXPECT_EQ (Router::userFolder(), juce::File ("~/.config/Halvorn/TARN CORANDEL/Mappings"));
}

TEST_F (RouterTest, ConstructionLoadsTheMapsAndOpensNoPort)
{
    Router router (engine);
    EXPECT_EQ (router.maps.size(), 23u);
    EXPECT_TRUE (router.ports().empty());
    EXPECT_FALSE (router.isTimerRunning()); // no LEDs to drive, no ticks
    EXPECT_EQ (router.lastMidiMs.load(), 0u);
    for (auto& mode : router.padMode)
        EXPECT_EQ (mode.load(), 0);
    for (auto& held : router.shift)
        EXPECT_FALSE (held.load());
    EXPECT_TRUE (router.mutex.inheritsPriority());
    EXPECT_FALSE (mappings().exists()); // reading never creates the folder
}

TEST_F (RouterTest, ConstructionReadsTheUsersMappingsFolder)
{
    mappings().createDirectory();
    mappings().getChildFile ("pioneer-dj-ddj-400.tarnmap").replaceWithText (userMap ("Pioneer DJ", "DDJ-400", "verified"));
    // One file replaces a built-in map and this one, differing in case, is added, which gives 24.
    // Deleting it and loading again must give 23, so loadMaps has to rebuild the list rather than
    // append to it.
    mappings().getChildFile ("mine.tarnmap").replaceWithText (userMap ("Pioneer DJ", "ddj-400", "spec"));

    Router router (engine);
    ASSERT_EQ (router.maps.size(), 24u);
    EXPECT_EQ (find (router.maps, "Pioneer DJ", "DDJ-400")->status, "verified");

    mappings().getChildFile ("mine.tarnmap").deleteFile();
    router.loadMaps();
    EXPECT_EQ (router.maps.size(), 23u);
}

TEST_F (RouterTest, RescanWithoutMidiDevicesLeavesNoPortsAndTellsTheWindow)
{
    Router router (engine);
    int changes = 0;
    router.onUi = [&] (Router::Ui kind, int i, double x, const juce::String& text) {
        EXPECT_EQ (kind, Router::Ui::portsChanged);
        EXPECT_EQ (i, 0);
        EXPECT_EQ (x, 0.0);
        EXPECT_TRUE (text.isEmpty());
        ++changes;
    };

    router.rescan();
    router.rescan();
    // Whatever inputs this machine has, our own are never among the ports.
    for (const auto& port : router.ports())
        EXPECT_FALSE (Router::isOwnPort (port.name)) << port.name;
    if (juce::MidiInput::getAvailableDevices().isEmpty())
        EXPECT_TRUE (router.ports().empty());
    // the LED pass runs exactly while there are ports to light
    EXPECT_EQ (router.isTimerRunning(), ! router.ports().empty());

    // Still zero after two rescans, which shows that rescan posts its event instead of calling
    // onUi directly. Each call posts its own, even though the second finds the same devices, hence
    // 2 after the pump.
    EXPECT_EQ (changes, 0); // delivered later, on the message thread
    deliverQueuedMessages();
    EXPECT_EQ (changes, 2);
}

TEST_F (RouterTest, EventsStillQueuedWhenTheRouterGoesAreDropped)
{
    // Declared outside the block because the queue is pumped after the router has been destroyed.
    // The joined thread makes sure that both events, one from each thread, were posted before
    // that.
    int delivered = 0;
    {
        Router router (engine);
        router.onUi = [&] (Router::Ui, int, double, const juce::String&) { ++delivered; };
        router.ui (Router::Ui::message, 0, 0, "hello");
        std::thread midi ([&] { router.ui (Router::Ui::tap, 1, 0, {}); });
        midi.join();
    }
    deliverQueuedMessages();
    EXPECT_EQ (delivered, 0);
}

TEST_F (RouterTest, EventsFromAnyThreadReachOnUiInOrder)
{
    Router router (engine);
    std::vector<Router::Ui> seen;
    router.onUi = [&] (Router::Ui kind, int, double, const juce::String&) { seen.push_back (kind); };
    // Posted before the other thread starts, so the expected order is fixed. The vector needs no
    // lock, because onUi runs only inside the pump on this thread.
    router.ui (Router::Ui::browseTurn, 0, 3, {});
    std::thread midi ([&] { router.ui (Router::Ui::load, 1, 0, {}); });
    midi.join();
    deliverQueuedMessages();
    EXPECT_EQ (seen, (std::vector<Router::Ui> { Router::Ui::browseTurn, Router::Ui::load }));
}

TEST_F (RouterTest, IncomingMessagesAreTimeStamped)
{
    Router router (engine);
    // The null source belongs to no port, so this also shows that the stamp is taken before the
    // source matters.
    router.handleIncomingMidiMessage (nullptr, juce::MidiMessage::programChange (1, 3));
    EXPECT_NE (router.lastMidiMs.load(), 0u);
}

TEST (RouterMaps, UserMapsStartingWithAByteOrderMarkAreRead)
{
    const auto text = userMap ("Someone", "Marked", "spec");
    juce::MemoryBlock utf8 ("\xef\xbb\xbf", 3);
    utf8.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    juce::MemoryBlock utf16 ("\xff\xfe", 2);
    // Two bytes per character is right only because the generated text is plain ASCII. The mark FF
    // FE announces little-endian units, which the host's own UTF-16 must match.
    utf16.append (text.toUTF16().getAddress(), text.length() * 2);

    for (const auto* bytes : { &utf8, &utf16 })
    {
        Scratch scratch;
        ASSERT_TRUE (scratch.folder.getChildFile ("marked.tarnmap").replaceWithData (bytes->getData(), bytes->getSize()));
        const auto maps = Router::readMaps (scratch.folder);
        ASSERT_EQ (maps.size(), 24u) << bytes->getSize();
        ASSERT_NE (find (maps, "Someone", "Marked"), nullptr);
        EXPECT_EQ (find (maps, "Someone", "Marked")->bindings.size(), 1u);
    }
}

TEST (RouterMatching, BuiltInMapsOnlyMatchControllersTheyHaveControlsFor)
{
    const auto maps = Router::readMaps (juce::File ("/nonexistent/Mappings"));
    // Looked up by model, since a position in title order shifts whenever a map is added. matchMap
    // returns an index into the list it is given, so the same list must be used for both.
    int sb3 = -1;
    for (int i = 0; i < (int) maps.size(); ++i)
        if (maps[(size_t) i].model == "DDJ-SB3")
            sb3 = i;
    ASSERT_GE (sb3, 0);

    struct Case { const char* port; int map; };
    const Case cases[] = {
        { "DDJ-SB3 MIDI 1", sb3 },
        { "ddj-sb3", sb3 },
        { "SC LIVE 2", -1 },
        { "TRAKTOR KONTROL S4 MK3", -1 },
        { "Party Mix MKII MIDI 1", -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Router::matchMap (maps, c.port), c.map) << c.port;
}

TEST_F (RouterTest, LoadingMapsChoosesEveryPortsMapAgainAndKeepsItsOwnState)
{
    Router router (engine);
    auto port = std::make_unique<Router::Port>();
    port->name = "DDJ-SB3 MIDI 1";
    // Index 0 is a different controller's map, so the reload must match by port name again to
    // correct it.
    port->mapIndex = 0;                 // as if picked by hand
    port->ledState.assign (3, 127);
    // Learned bindings and the halves belong to the port rather than to its map, so they must
    // survive the reload, while the LED state above must not.
    port->learned.push_back (Binding {});
    port->halves[5] = 9;
    auto other = std::make_unique<Router::Port>();
    other->name = "SC LIVE 2";
    other->mapIndex = 1;
    other->ledState.assign (2, 0);
    // Added without taking the router's mutex, which is fine here because no port is open and no
    // other thread uses this router.
    router.openPorts.push_back (std::move (port));
    router.openPorts.push_back (std::move (other));

    router.loadMaps();

    const auto& sb3 = *router.openPorts[0];
    ASSERT_GE (sb3.mapIndex, 0);
    EXPECT_EQ (router.maps[(size_t) sb3.mapIndex].model, "DDJ-SB3");
    // The three stale values of 127 give way to one unsent entry per binding of the new map; the
    // LED state is indexed by binding, so its length has to follow the map.
    EXPECT_EQ (sb3.ledState, std::vector<int> (router.maps[(size_t) sb3.mapIndex].bindings.size(), Router::kLedUnsent));
    EXPECT_EQ (sb3.learned.size(), 1u);
    EXPECT_EQ (sb3.halves[5], 9);

    const auto& live = *router.openPorts[1];
    // The list has a map for this name, but one without controls, so the hand-set index 1 falls
    // back to -1. With no map there are no bindings, and the LED state and the reported title and
    // status end up empty.
    EXPECT_EQ (live.mapIndex, -1);
    EXPECT_TRUE (live.ledState.empty());

    const auto infos = router.ports();
    ASSERT_EQ (infos.size(), 2u);
    EXPECT_EQ (infos[0].mapTitle, "Pioneer DJ DDJ-SB3");
    EXPECT_EQ (infos[0].mapStatus, "spec");
    EXPECT_EQ (infos[0].learnedCount, 1);
    EXPECT_FALSE (infos[0].hasOutput);
    EXPECT_TRUE (infos[1].mapTitle.isEmpty());
    EXPECT_TRUE (infos[1].mapStatus.isEmpty());
}

} // namespace
} // namespace corandel
