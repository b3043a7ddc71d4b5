/*
 * Checks the fonts and controller maps embedded in the program: their names and order, lookup by
 * name, that the fonts load, and that the maps parse to the expected contents. The table kBuiltIn
 * is the reference, and its rows are matched to the embedded resources by position, so both must
 * keep the same order. After the general checks on all maps, one fully transcribed map is examined
 * binding by binding, through its index of incoming messages and through its pad pages.
 */
#include "control/ControllerMap.h"
#include "control/BuiltInMaps.h"

#include <BinaryData.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <cstring>

namespace corandel
{
namespace
{

struct BuiltInMap
{
    const char* resource;
    const char* file;
    const char* vendor;
    const char* model;
    // The value "spec" also decides whether the map must have a "shift" member.
    const char* status;
    int decks;
    // Names of the MIDI ports that the map claims. The list is empty for the row with status
    // "hid".
    juce::StringArray ports;
};

// Rows go by vendor and then by model. A new map needs its row at the same place as in the
// resource list, and the counts 23 and 25 in the tests below have to grow with it.
const BuiltInMap kBuiltIn[] = {
    { "sclive2_tarnmap", "sc-live-2.tarnmap", "Denon DJ", "SC LIVE 2", "no_spec", 2, { "SC LIVE 2" } },
    { "sclive4_tarnmap", "sc-live-4.tarnmap", "Denon DJ", "SC LIVE 4", "no_spec", 4, { "SC LIVE 4" } },
    { "djcontrolinpulse200mk2_tarnmap", "djcontrol-inpulse-200-mk2.tarnmap", "Hercules", "DJControl Inpulse 200 MK2", "no_spec", 2, { "DJControl Inpulse 200 MK2" } },
    { "djcontrolinpulse300mk2_tarnmap", "djcontrol-inpulse-300-mk2.tarnmap", "Hercules", "DJControl Inpulse 300 MK2", "no_spec", 2, { "DJControl Inpulse 300 MK2" } },
    { "djcontrolinpulse500_tarnmap", "djcontrol-inpulse-500.tarnmap", "Hercules", "DJControl Inpulse 500", "spec", 2, { "DJControl Inpulse 500" } },
    { "djcontrolmix_tarnmap", "djcontrol-mix.tarnmap", "Hercules", "DJControl Mix", "no_spec", 2, { "DJControl Mix" } },
    { "traktorkontrols2mk3_tarnmap", "traktor-kontrol-s2-mk3.tarnmap", "Native Instruments", "TRAKTOR KONTROL S2 MK3", "no_spec", 2, { "Traktor Kontrol S2 MK3" } },
    { "traktorkontrols4mk3_tarnmap", "traktor-kontrol-s4-mk3.tarnmap", "Native Instruments", "TRAKTOR KONTROL S4 MK3", "hid", 4, {} },
    { "dj2go2touch_tarnmap", "dj2go2-touch.tarnmap", "Numark", "DJ2GO2 Touch", "no_spec", 2, { "DJ2GO2 Touch" } },
    { "mixtrackplatinumfx_tarnmap", "mixtrack-platinum-fx.tarnmap", "Numark", "Mixtrack Platinum FX", "no_spec", 4, { "Mixtrack Platinum FX" } },
    { "mixtrackprofx_tarnmap", "mixtrack-pro-fx.tarnmap", "Numark", "Mixtrack Pro FX", "no_spec", 2, { "Mixtrack Pro FX" } },
    { "ns4fx_tarnmap", "ns4fx.tarnmap", "Numark", "NS4FX", "no_spec", 4, { "NS4FX" } },
    { "partymixii_tarnmap", "party-mix-ii.tarnmap", "Numark", "Party Mix II", "no_spec", 2, { "Party Mix MKII" } },
    { "ddj400_tarnmap", "ddj-400.tarnmap", "Pioneer DJ", "DDJ-400", "spec", 2, { "DDJ-400" } },
    { "ddjflx4_tarnmap", "ddj-flx4.tarnmap", "Pioneer DJ", "DDJ-FLX4", "spec", 2, { "DDJ-FLX4" } },
    { "ddjflx6_tarnmap", "ddj-flx6.tarnmap", "Pioneer DJ", "DDJ-FLX6 / DDJ-FLX6-GT", "spec", 4, { "DDJ-FLX6", "DDJ-FLX6-GT" } },
    { "ddjrev1_tarnmap", "ddj-rev1.tarnmap", "Pioneer DJ", "DDJ-REV1", "spec", 4, { "DDJ-REV1" } },
    { "ddjsb3_tarnmap", "ddj-sb3.tarnmap", "Pioneer DJ", "DDJ-SB3", "spec", 4, { "DDJ-SB3" } },
    { "one_tarnmap", "one.tarnmap", "Rane", "ONE", "no_spec", 2, { "Rane ONE" } },
    { "mixon8pro_tarnmap", "mixon-8-pro.tarnmap", "Reloop", "Mixon 8 Pro", "no_spec", 4, { "Mixon 8 Pro" } },
    { "ready_tarnmap", "ready.tarnmap", "Reloop", "Ready", "no_spec", 2, { "Reloop Ready" } },
    { "dj202_tarnmap", "dj-202.tarnmap", "Roland", "DJ-202", "no_spec", 4, { "DJ-202" } },
    { "dj505_tarnmap", "dj-505.tarnmap", "Roland", "DJ-505", "no_spec", 4, { "DJ-505" } },
};

// The maps whose controls are transcribed from a maker's MIDI chart so far.
int transcribedControls (const juce::String& file)
{
    if (file == "ddj-sb3.tarnmap")
        return 741;
    if (file == "ddj-flx4.tarnmap")
        return 379;
    if (file == "ddj-rev1.tarnmap")
        return 738;
    if (file == "djcontrol-inpulse-500.tarnmap")
        return 459;
    // Zero is also right for two of the maps with status "spec": they have their port names and
    // "shift" member but no controls yet.
    return 0;
}

using builtin::bound;
using builtin::builtIn;

TEST (Resources, TwentyFiveEntriesFontsFirstThenTheMapsInOrder)
{
    // This has to be an ASSERT, since the checks below read entries up to index 24 and would run
    // past a shorter list.
    ASSERT_EQ (BinaryData::namedResourceListSize, 25);
    EXPECT_STREQ (BinaryData::namedResourceList[0], "SairaCondensedSemiBold_ttf");
    EXPECT_STREQ (BinaryData::originalFilenames[0], "SairaCondensed-SemiBold.ttf");
    EXPECT_STREQ (BinaryData::namedResourceList[1], "SyncopateBold_ttf");
    EXPECT_STREQ (BinaryData::originalFilenames[1], "Syncopate-Bold.ttf");
    // The two fonts take up the first two places, so map i is resource i + 2.
    for (int i = 0; i < 23; ++i)
    {
        EXPECT_STREQ (BinaryData::namedResourceList[i + 2], kBuiltIn[i].resource);
        EXPECT_STREQ (BinaryData::originalFilenames[i + 2], kBuiltIn[i].file);
    }

    // resource name = file name without hyphens, the dot made an underscore
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        EXPECT_EQ (juce::String (BinaryData::originalFilenames[i]).removeCharacters ("-").replaceCharacter ('.', '_'),
                   juce::String (BinaryData::namedResourceList[i]));
}

TEST (Resources, LookupIsByResourceNameNotFileName)
{
    // Starting from -1, which no lookup reports, shows that the call itself wrote the size, even
    // where the expected result is 0.
    int size = -1;
    const char* data = BinaryData::getNamedResource ("ddj400_tarnmap", size);
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (size, BinaryData::ddj400_tarnmapSize);
    // The same pointer, not merely equal bytes: the lookup hands out the embedded array itself, so
    // there is nothing for a caller to free.
    EXPECT_EQ (data, BinaryData::ddj400_tarnmap);
    EXPECT_TRUE (juce::String::fromUTF8 (data, size).contains ("\"DDJ-400\""));
    EXPECT_EQ (data[size], 0); // a terminating zero the size does not count

    // The first name is the file name of a resource that does exist. It has to fail because lookup
    // wants "ddj400_tarnmap", without the hyphen and with an underscore for the dot.
    for (const char* name : { "ddj-400.tarnmap", "", "no_such_resource" })
    {
        size = -1;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr) << name;
        EXPECT_EQ (size, 0) << name;
    }
    size = -1;
    EXPECT_EQ (BinaryData::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);

    size = 0;
    EXPECT_EQ (BinaryData::getNamedResource ("SairaCondensedSemiBold_ttf", size), BinaryData::SairaCondensedSemiBold_ttf);
    EXPECT_EQ (size, BinaryData::SairaCondensedSemiBold_ttfSize);
    EXPECT_EQ (BinaryData::getNamedResource ("SyncopateBold_ttf", size), BinaryData::SyncopateBold_ttf);
    EXPECT_EQ (size, BinaryData::SyncopateBold_ttfSize);
}

TEST (Resources, FontsAreTrueTypeFacesOfTheRightFamilies)
{
    struct Face { const char* data; int size; const char* family; };
    const Face faces[] = {
        { BinaryData::SairaCondensedSemiBold_ttf, BinaryData::SairaCondensedSemiBold_ttfSize, "Saira Condensed" },
        { BinaryData::SyncopateBold_ttf, BinaryData::SyncopateBold_ttfSize, "Syncopate" },
    };
    for (const auto& face : faces)
    {
        // An sfnt file opens with a 12-byte header, so anything shorter cannot be a font. The
        // check also keeps the four-byte comparison below inside the data.
        ASSERT_GT (face.size, 12);
        // The length is given explicitly because the signature contains zero bytes, at which a
        // string comparison would stop.
        EXPECT_EQ (std::memcmp (face.data, "\x00\x01\x00\x00", 4), 0) << face.family; // sfnt version 1.0
        auto typeface = juce::Typeface::createSystemTypefaceFor (face.data, (size_t) face.size);
        ASSERT_NE (typeface, nullptr) << face.family;
        // Only the start of the name is compared, which leaves room for a style after the family.
        EXPECT_TRUE (typeface->getName().startsWith (face.family)) << typeface->getName();
        EXPECT_GT (typeface->getStringWidth ("PLAY"), 0.0f) << face.family;
    }
}

TEST (Resources, TheWalkFindsTheTwentyThreeMapsAndEachParses)
{
    int found = 0;
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        // Fonts are skipped by their file extension and not by position, so this walk does not
        // depend on how many other resources come first.
        if (! juce::String (BinaryData::originalFilenames[i]).endsWithIgnoreCase (".tarnmap"))
            continue;

        // Counts maps only, so the n-th map found is checked against the n-th row. The table must
        // have a row for every embedded map, as the index is not checked here.
        const auto& expected = kBuiltIn[found++];
        int size = 0;
        const char* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
        ASSERT_NE (data, nullptr) << expected.file;

        ControllerMap map;
        juce::String error;
        // Stops the test on the first map that fails to parse, because the fields compared below
        // mean nothing without a parsed map.
        ASSERT_TRUE (ControllerMap::parseText (juce::String::fromUTF8 (data, size), map, error)) << expected.file << ": " << error;
        EXPECT_EQ (map.vendor, expected.vendor);
        EXPECT_EQ (map.model, expected.model);
        EXPECT_EQ (map.status, expected.status);
        EXPECT_EQ (map.portNames, expected.ports) << expected.file;
        EXPECT_EQ ((int) map.json["controller"]["decks"], expected.decks) << expected.file;
        EXPECT_TRUE (map.json["controls"].isArray()) << expected.file;
        // every element of every built-in map carries a valid key
        EXPECT_EQ ((int) map.bindings.size(), map.json["controls"].size()) << expected.file;
        // Together with the line above, this means that no control was dropped on parsing and that
        // none was added or lost in the map's text.
        EXPECT_EQ ((int) map.bindings.size(), transcribedControls (expected.file)) << expected.file;

        // Six rows have status "spec" but only four of them have controls, so the "shift" member
        // is tied to the status and not to the control count.
        const bool charted = juce::String (expected.status) == "spec";
        EXPECT_EQ (map.json.hasProperty ("shift"), charted) << expected.file;
        EXPECT_EQ (map.json.hasProperty ("palettes"), juce::String (expected.file) == "djcontrol-inpulse-500.tarnmap");
    }
    EXPECT_EQ (found, 23);
}

TEST (Resources, TheSb3MapFollowsTheMakersChart)
{
    const auto map = builtIn ("ddjsb3_tarnmap");
    ASSERT_EQ (map.bindings.size(), 741u);

    // Every control is reachable and no two share a message, 14-bit halves included.
    size_t indexed = 0;
    // The index leads from an incoming message to the bindings it triggers. A list of two would
    // mean that one button or knob fires two actions.
    for (const auto& [key, list] : map.index)
    {
        EXPECT_EQ (list.size(), 1u) << key;
        indexed += list.size();
    }
    int outputs = 0, fourteenBit = 0;
    for (const auto& b : map.bindings)
    {
        outputs += b.output ? 1 : 0;
        // A 14-bit control arrives as two CC messages, so its binding appears in the index twice,
        // once for each half.
        fourteenBit += b.midi.type == MidiKey::cc14 ? 1 : 0;
        if (b.output)
            EXPECT_EQ (b.action, "ch.vu");
        // These actions need a deck from 1 to 4. Controls that belong to no deck, such as the
        // crossfader, carry deck 0, as the cases below show.
        if (b.action.startsWith ("deck.") || b.action.startsWith ("ch."))
            EXPECT_TRUE (b.deck >= 1 && b.deck <= 4) << b.label;
    }
    EXPECT_EQ (outputs, 4);
    // Output bindings receive nothing and are left out of the index, hence minus 4; each 14-bit
    // binding adds one more key for its second half.
    EXPECT_EQ (indexed, 741u - 4u + (size_t) fourteenBit);

    struct Case { int type, channel, number; const char* action; int deck; bool shifted; bool led; int encoding; };
    // A sample across decks, SHIFT layers, encodings and lamps. CC 0 and CC 32 are the two halves
    // of one tempo slider and must lead to the same action. The pad row with channel 11 and note
    // 127 is deck 4, and 127 = 7 * 16 + 8 + 7 makes it pad 8 of the last bank with SHIFT.
    const Case cases[] = {
        { MidiKey::note, 1, 11, "deck.play", 1, false, true, Binding::absolute },
        { MidiKey::note, 4, 71, "deck.play", 4, true, true, Binding::absolute },
        { MidiKey::note, 2, 12, "deck.cue", 2, false, true, Binding::absolute },
        { MidiKey::note, 3, 63, "shift", 3, false, false, Binding::absolute },
        { MidiKey::note, 1, 54, "deck.jog_touch", 1, false, false, Binding::absolute },
        { MidiKey::cc, 1, 34, "deck.jog_scratch", 1, false, false, Binding::relative64 },
        { MidiKey::cc, 2, 35, "deck.jog_bend", 2, false, false, Binding::relative64 },
        { MidiKey::cc, 1, 31, "deck.jog_bend", 1, true, false, Binding::relative64 },
        { MidiKey::cc, 1, 0, "deck.tempo", 1, false, false, Binding::absolute },
        { MidiKey::cc, 1, 32, "deck.tempo", 1, false, false, Binding::absolute },   // its LSB half
        { MidiKey::cc, 3, 19, "ch.fader", 3, false, false, Binding::absolute },
        { MidiKey::cc, 7, 24, "ch.filter", 2, false, false, Binding::absolute },
        { MidiKey::cc, 7, 31, "xfader", 0, false, false, Binding::absolute },
        { MidiKey::cc, 7, 64, "browse.turn", 0, false, false, Binding::relative2c }, // turns 1.. / 127..
        { MidiKey::note, 7, 72, "deck.load", 3, false, true, Binding::absolute },
        { MidiKey::note, 7, 97, "deck.load", 4, true, false, Binding::absolute },
        { MidiKey::note, 1, 27, "deck.pad_mode.hotcue", 1, false, true, Binding::absolute },
        { MidiKey::note, 8, 0, "deck.pad.1", 1, false, true, Binding::absolute },
        { MidiKey::note, 11, 127, "deck.pad.8", 4, true, true, Binding::absolute },
        { MidiKey::note, 5, 99, "fx.button.1", 0, true, true, Binding::absolute },
    };
    for (const auto& c : cases)
    {
        // The pointer is null when no binding listens to the message, so the ASSERT below has to
        // come before the fields are read.
        const auto* b = bound (map, c.type, c.channel, c.number);
        ASSERT_NE (b, nullptr) << c.action << " " << c.number;
        EXPECT_EQ (b->action, c.action) << c.number;
        EXPECT_EQ (b->deck, c.deck) << c.action;
        EXPECT_EQ (b->shifted, c.shifted) << c.action;
        EXPECT_EQ (b->hasLed, c.led) << c.action;
        EXPECT_EQ (b->encoding, c.encoding) << c.action;
        // A lamp is lit by the same message that its button sends. The comparison is limited to
        // controls with a lamp, as the key has no meaning for the others.
        if (c.led)
            EXPECT_EQ (b->led, b->midi) << c.action;
    }

    // Pads: one bank of 16 notes per controller pad mode, SHIFT 8 higher; the
    // mode buttons name the banks this program has pad modes for.
    for (int deck = 1; deck <= 4; ++deck)
        for (int bank = 0; bank < 8; ++bank)
            for (int pad = 1; pad <= 8; ++pad)
                for (int shifted = 0; shifted < 2; ++shifted)
                {
                    // Pads of deck 1 to 4 arrive on channels 8 to 11. Bank 5, pad 3 without SHIFT
                    // gives 5 * 16 + 0 + 2 = 82, the roll pad that the LED tests look at. The
                    // loops cover 4 * 8 * 2 * 8 = 512 messages, every note on those four channels.
                    const auto* b = bound (map, MidiKey::note, 7 + deck, bank * 16 + shifted * 8 + pad - 1);
                    ASSERT_NE (b, nullptr);
                    EXPECT_EQ (b->action, "deck.pad." + juce::String (pad));
                    EXPECT_EQ (b->deck, deck);
                    // The binding holds the controller's own mode number, counted from 1, and
                    // leaves padMode empty. Which pad mode of the program that stands for is
                    // decided by the table compared below.
                    EXPECT_EQ (b->mode, bank + 1);
                    EXPECT_EQ (b->shifted, shifted == 1);
                    EXPECT_TRUE (b->padMode.isEmpty());
                }
    // Keys are the controller's modes, values the program's pad modes: 1 leads to 0, the hot cues,
    // and 6 to 2, the rolls. Modes 3, 7 and 8 have no entry, so their pads exist in the map
    // without a pad mode to play in.
    EXPECT_EQ (map.padModes, (std::map<int, int> { { 1, 0 }, { 2, 5 }, { 4, 4 }, { 5, 3 }, { 6, 2 } }));
}

} // namespace
} // namespace corandel
