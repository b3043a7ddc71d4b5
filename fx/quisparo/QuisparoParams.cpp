/*
 * Builds the parameter table once and answers lookups of rows, step lengths, restart lengths and
 * vowel formants. A row's position in the table is its parameter number, so the order in which
 * buildTable and addLanes push rows has to follow the Row enum exactly. Choice rows store an
 * index, which ties the order of their labels to the constant tables here and to the enums and
 * switches that read them. The lookups bring any index into range or answer with an empty row.
 */
#include "fx/quisparo/QuisparoParams.h"

#include <algorithm>
#include <vector>

namespace tarn::quisparo
{
namespace
{
// These rows follow the long lane block, so a change in the number of lane rows shows up here at
// build time.
static_assert (kSparksOn == 288 && kMix == 297 && kDryOn == 298);

// The stored contours of the edge and bite lanes; they repeat every 16 steps.
constexpr float kEdgeContour[16] = { 0.35f, 0.65f, 0.45f, 0.8f, 0.3f, 0.7f, 0.5f, 0.95f,
                                     0.25f, 0.6f, 0.4f, 0.75f, 0.45f, 0.85f, 0.55f, 0.65f };
constexpr float kBiteContour[16] = { 1, 0.6f, 0.8f, 0.6f, 1, 0.6f, 0.8f, 0.7f, 1, 0.6f, 0.8f, 0.6f, 1, 0.6f, 0.9f, 0.7f };

// The row is made with an empty unit, and a given one is set afterwards as UTF-8; a null or empty
// unit leaves it blank.
ParamSpec real (const juce::String& id, const juce::String& label, float min, float max, float defaultValue,
                const char* unit = nullptr, float centre = 0)
{
    auto row = rows::real (id.toRawUTF8(), label.toRawUTF8(), min, max, defaultValue, "", centre);
    if (unit != nullptr && *unit != 0)
        row.unit = juce::String (juce::CharPointer_UTF8 (unit));
    return row;
}

// Built as a real row and then marked as integer, so range, default and unit are handled in one
// place.
ParamSpec whole (const juce::String& id, const juce::String& label, float min, float max, float defaultValue,
                 const char* unit = nullptr)
{
    auto row = real (id, label, min, max, defaultValue, unit);
    row.kind = ParamSpec::kInteger;
    return row;
}

// Adds 260 rows: the four lengths at 10..13, then 64 steps per lane, with edge from 14, bite from
// 78, shape from 142 and strikes from 206. The next row pushed is 270, kFollowOn.
void addLanes (std::vector<ParamSpec>& t)
{
    // Same order as the Shape enum: the stored index selects the filter shape, and 5 and up are
    // the vowels.
    const juce::StringArray shapes { "HONE", "POINT", "BLADE", "STROP", "NICK", "A", "E", "I", "O", "U" };
    for (const char* lane : { "edge", "bite", "shape", "strikes" })
        t.push_back (whole (juce::String (lane) + "Length", juce::String (lane).toUpperCase() + " LENGTH", 1,
                            kSteps, 16, "steps"));
    // Ids count from 1 while rows count from 0, so "edge1" is row 14 and "edge64" is row 77.
    for (int n = 0; n < kSteps; ++n)
        t.push_back (real ("edge" + juce::String (n + 1), "EDGE " + juce::String (n + 1), 0, 1, kEdgeContour[n % 16]));
    for (int n = 0; n < kSteps; ++n)
        t.push_back (real ("bite" + juce::String (n + 1), "BITE " + juce::String (n + 1), 0, 1, kBiteContour[n % 16]));
    for (int n = 0; n < kSteps; ++n)
        t.push_back (rows::choice (("shape" + juce::String (n + 1)).toRawUTF8(),
                                   ("SHAPE " + juce::String (n + 1)).toRawUTF8(), shapes, kBlade));
    for (int n = 0; n < kSteps; ++n)
        t.push_back (whole ("strikes" + juce::String (n + 1), "STRIKES " + juce::String (n + 1), 1, 4, 1));
}

// Inserting or removing a row shifts the number of those after it, so the Row enum has to change
// along with it.
std::vector<ParamSpec> buildTable()
{
    std::vector<ParamSpec> t;
    t.reserve (kParamCount);
    // The labels pair up with kRateBeats by index; the default 4 is 1/16, a quarter of a beat.
    t.push_back (rows::choice ("rate", "RATE",
                       { "1/64", "1/32T", "1/32", "1/16T", "1/16", "1/16D", "1/8T", "1/8", "1/8D", "1/4T", "1/4",
                         "1/2", "1 BAR" },
                       4));
    // The index is the direction number the sequencer switches on; 4, DRUNK, is handled apart from
    // the others.
    t.push_back (rows::choice ("direction", "ORDER", { "FORWARD", "BACKWARD", "PENDULUM", "RANDOM", "DRUNK" }, 0));
    t.push_back (real ("swing", "SWING", 0, 0.75f, 0));
    t.push_back (real ("glide", "GLIDE", 0, 1, 0.1f));
    t.push_back (real ("edge", "EDGE", 60, 12000, 1800, "Hz", 850));
    t.push_back (real ("range", "RANGE", 0, 6, 3, "oct"));
    t.push_back (real ("bite", "BITE", 0, 1, 0.5f));
    t.push_back (real ("sharp", "SHARP", 0, 1, 0.55f));
    t.push_back (rows::choice ("stone", "STONE", { "SOFT", "HARD", "WHISTLE" }, 0));
    t.push_back (rows::toggle ("freno", "FRENO", false));
    addLanes (t);

    t.push_back (rows::toggle ("followOn", "FOLLOW", false));
    t.push_back (real ("followAmount", "AMOUNT", -1, 1, 0.5f));
    t.push_back (real ("followAttack", "ATTACK", 0.5f, 200, 5, "ms", 10));
    t.push_back (real ("followRelease", "RELEASE", 10, 2000, 180, "ms", 140));
    t.push_back (rows::toggle ("fineOn", "FINE STONE", false));
    t.push_back (real ("fineOffset", "OFFSET", -3, 3, 1, "oct"));
    t.push_back (rows::choice ("fineMode", "MODE", { "SERIES", "PARALLEL", "STEREO" }, 2));
    t.push_back (whole ("fineLag", "LAG", 0, 15, 2, "steps"));
    t.push_back (real ("fineSpread", "SPREAD", 0, 1, 0.6f));
    t.push_back (rows::toggle ("voiceOn", "VOICE", true));
    t.push_back (rows::choice ("voiceKind", "KIND", { "HUMAN", "METAL", "ALIEN", "GIANT" }, 0));
    t.push_back (real ("voiceSize", "SIZE", -1, 1, 0, "oct"));
    t.push_back (real ("voiceThroat", "THROAT", 0, 1, 0.5f));
    t.push_back (rows::toggle ("pedalOn", "PEDAL", false));
    t.push_back (real ("chance", "CHANCE", 0, 1, 1));
    t.push_back (real ("jitter", "JITTER", 0, 1, 0));
    t.push_back (whole ("shift", "SHIFT", 0, 63, 0, "steps"));
    t.push_back (rows::choice ("restart", "RESTART", { "NEVER", "1 BAR", "2 BARS", "4 BARS", "8 BARS" }, 0));
    t.push_back (rows::toggle ("sparksOn", "SPARKS", false));
    t.push_back (real ("spin", "SPIN", 0, 1, 0.35f));
    t.push_back (real ("sparks", "SPARKLE", 0, 1, 0.4f));
    t.push_back (real ("crush", "CRUSH", 0, 1, 0));
    t.push_back (rows::toggle ("strikeOn", "STRIKE", false));
    t.push_back (real ("pulseDepth", "CHOP", 0, 1, 0.7f));
    t.push_back (real ("pulseLength", "LENGTH", 0.05f, 1, 0.5f));
    t.push_back (real ("kick", "KICK", -1, 1, 0));
    t.push_back (rows::choice ("strikeShape", "PULSE", { "SQUARE", "RAMP", "SWELL" }, 0));
    t.push_back (real ("mix", "MIX", 0, 1, 1));
    t.push_back (rows::toggle ("dryOn", "DRY", true));
    t.push_back (real ("coarse", "COARSE", 0, 1, 0.8f));
    t.push_back (real ("fine", "FINE", 0, 1, 0.8f));
    t.push_back (real ("keep", "KEEP", 20, 500, 120, "Hz", 100));
    t.push_back (real ("press", "PRESS", 0, 1, 0.25f));
    t.push_back (real ("lowCut", "LOW CUT", 20, 1000, 20, "Hz", 140));
    t.push_back (real ("highCut", "HIGH CUT", 1000, 20000, 20000, "Hz", 4500));
    t.push_back (real ("width", "WIDTH", 0, 2, 1));
    t.push_back (rows::toggle ("match", "MATCH", true));
    t.push_back (real ("output", "OUTPUT", -24, 12, 0, "dB"));
    // Fills rows 308 to 334 with unlabelled placeholders, so that the model row lands on 335.
    for (int r = kReservedFirst; r <= kReservedLast; ++r)
        t.push_back (real ("reserved" + juce::String (r), {}, 0, 1, 0));
    t.push_back (rows::choice ("engine", "MODEL", { "SKELM", "GLASS" }, 0));
    // Checked in debug builds only, and it tests the count, not the order.
    jassert ((int) t.size() == kParamCount);
    return t;
}

// Beats are quarter notes. A dotted value is 1.5 times the plain one, 1/16D being 0.375, and a
// triplet is two thirds of it, 1/8T being 1/3.
constexpr double kRateBeats[13] = { 1.0 / 16, 1.0 / 12, 1.0 / 8, 1.0 / 6, 1.0 / 4, 3.0 / 8, 1.0 / 3,
                                    1.0 / 2,  3.0 / 4,  2.0 / 3, 1.0,     2.0,     4.0 };
constexpr double kRestartBars[5] = { 0, 1, 2, 4, 8 };

// Indexed by the shape number minus kVowelA.
constexpr Formants kVowels[5] = {
    { { 730, 1090, 2440 }, { 1, 0.5f, 0.25f } },  // A
    { { 530, 1840, 2480 }, { 1, 0.45f, 0.3f } },  // E
    { { 270, 2290, 3010 }, { 1, 0.3f, 0.25f } },  // I
    { { 570, 840, 2410 }, { 1, 0.55f, 0.15f } },  // O
    { { 300, 870, 2240 }, { 1, 0.35f, 0.1f } },   // U
};
} // namespace

// Both statics live until the program ends, so the returned reference stays valid. The first call
// allocates the whole table; later ones just index it.
const ParamSpec& getParamSpec (int index)
{
    static const std::vector<ParamSpec> table = buildTable();
    static const ParamSpec none;
    return index >= 0 && index < (int) table.size() ? table[(size_t) index] : none;
}

double getRateBeats (int rate)
{
    return kRateBeats[std::clamp (rate, 0, 12)];
}

// A bar counts as four beats whatever the time signature: choice 2 is two bars, so 8 beats.
double getRestartBeats (int restart)
{
    return 4.0 * kRestartBars[std::clamp (restart, 0, 4)];
}

const Formants& getFormants (int vowel)
{
    return kVowels[std::clamp (vowel, 0, 4)];
}

} // namespace tarn::quisparo
