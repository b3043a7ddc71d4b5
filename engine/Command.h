#pragma once

#include <cstdint>
#include <type_traits>

namespace corandel
{

// The 42 deck command kinds, numbered 0..41. Their values and effects on a
// deck are applied by Deck::handle; master never reaches a deck and tempo to
// a synced follower is redirected to its master by the engine.
enum class Cmd : std::uint8_t
{
    playPause, play, pause, cuePress, cueRelease, toStart, cuePlay,
    hotCuePress, hotCueRelease, hotCueClear, hotCueSet,
    loopIn, loopOut, loopAuto, loopHalf, loopDouble, reloop, loopExit,
    rollStart, rollEnd, beatJump,
    tempo, tempoRange, nudge,
    jogTouch, jogScratch, jogBend, jogSearch,
    syncOn, syncOff, quantize, vinylMode,
    seek, seekFraction, cueSet,
    gridShift, gridScale, tapTempo,
    keyLock, master, syncMode, syncRate
};

constexpr int kCommandKinds = 42;
static_assert (static_cast<int> (Cmd::syncRate) == kCommandKinds - 1);

// One deck command on its way to the audio thread. A field a kind does not
// use is 0; a default Command is all zero.
struct Command
{
    Cmd kind {};
    std::uint8_t deck = 0;  // 0..3; larger values act on deck 3
    double value = 0;
    std::int32_t index = 0; // hot-cue number for the hot-cue kinds

    static Command make (Cmd kind, int deck, double value = 0, int index = 0)
    {
        Command c;
        c.kind = kind;
        c.deck = static_cast<std::uint8_t> (deck < 0 ? 0 : (deck > 255 ? 255 : deck));
        c.value = value;
        c.index = index;
        return c;
    }
};

static_assert (std::is_trivially_copyable_v<Command>);
static_assert (sizeof (Command) == 24);

} // namespace corandel
