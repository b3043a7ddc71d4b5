#pragma once

#include <atomic>
#include <cstdint>

namespace corandel
{

// What the audio thread publishes of a deck after every block and install.
// Every field is read on its own without a lock; no reader relies on a
// consistent snapshot. Positions and lengths are in seconds.
struct DeckStatus
{
    DeckStatus();

    std::atomic<double> position { 0 };
    std::atomic<double> length { 0 };
    std::atomic<double> bpm { 0 };
    std::atomic<double> tempoPercent { 0 };
    std::atomic<double> tempoRange { 0.08 };
    std::atomic<double> speed { 0 };
    std::atomic<double> stamp { 0 };          // high-resolution ms at publication
    std::atomic<double> cue { 0 };
    std::atomic<double> loopIn { -1 };
    std::atomic<double> loopOut { -1 };
    std::atomic<double> rollReturn { -1 };
    std::atomic<double> hot[8];
    std::atomic<bool> playQueued { false };
    std::atomic<bool> audible { false };
    std::atomic<bool> loopActive { false };
    std::atomic<bool> sync { false };
    std::atomic<bool> quantize { true };
    std::atomic<bool> vinyl { true };
    std::atomic<bool> keyLock { false };
    std::atomic<bool> keyLockHeard { false };
    std::atomic<bool> loaded { false };
    std::atomic<bool> cueHeld { false };
    std::atomic<bool> scratching { false };
    std::atomic<bool> endReached { false };
    std::atomic<bool> isMaster { false };
    std::atomic<bool> tempoOnly { false };
    std::atomic<std::int32_t> follows { -1 };
    std::atomic<std::int32_t> gridVersion { 0 };
    std::atomic<double> gridBpm { 0 };
    std::atomic<double> firstBeat { 0 };
    std::atomic<float> peak { 0 };
};

} // namespace corandel
