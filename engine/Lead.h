#pragma once

namespace corandel
{

// A deck's beat clock as the engine hands it to the decks that follow it.
// beats and phase count the track's own beats (60 / grid tempo).
struct Lead
{
    double bpm = 0;            // grid tempo x rate, 0 without a grid
    double phase = 0;          // 0 <= phase < 1 within the current beat
    double sampleRate = 48000; // the deck's output rate
    bool playing = false;
    bool running = false;      // playing and fully up to speed
    double beats = 0;          // signed, unbounded beat count from the first beat
};

} // namespace corandel
