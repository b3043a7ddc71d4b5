#pragma once

#include "engine/Command.h"
#include "engine/Deck.h"
#include "engine/Lead.h"
#include "engine/Mixer.h"
#include "engine/MixerParams.h"
#include "intake/Track.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace corandel
{

// The audio engine: four decks, the mixer, the command queue and the track
// hand-overs between the message thread and the audio thread. Registered with
// the device manager as its callback; the offline tools call process directly.
class Engine : public juce::AudioIODeviceCallback
{
public:
    Engine();
    ~Engine() override;

    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs,
                                           float* const* outputs, int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

    void prepare (double sampleRate, int blockSize);
    void process (float* const* outputs, int numOutputs, int numSamples);

    // Message thread.
    void load (int deck, std::shared_ptr<const Track> track, const TrackMemory& memory);
    std::shared_ptr<const Track> trackOf (int deck);
    void freeReleased();

    // Any thread but the audio thread. A full queue drops the command.
    void send (const Command& command);

    // Audio thread.
    void installPending();
    void pickMaster();
    void applyCommand (const Command& command);
    void renderBlock (float* const* outputs, int numOutputs, int offset, int n);

    static constexpr int kQueueSlots = 4096;
    static constexpr int kReleaseSlots = 64;

    std::atomic<float> cpuLoad { 0 };
    MixerParams params;
    Mixer mixer { &params };
    Lead leads[4];
    std::atomic<int> masterDeck { -1 };
    std::atomic<int> masterPick { -1 };
    std::array<Deck, 4> decks;
    std::atomic<int> leadSource[4] {};
    juce::AbstractFifo commandFifo { kQueueSlots };
    std::vector<Command> commandBuffer = std::vector<Command> (kQueueSlots);
    juce::SpinLock commandLock;
    juce::SpinLock loadLock;
    std::shared_ptr<const Track> pendingTrack[4];
    std::shared_ptr<const Track> deckTracks[4];
    TrackMemory pendingMemory[4];
    bool pendingLoad[4] = { false, false, false, false };
    std::vector<std::shared_ptr<const Track>> releaseList;
    // headphone preview hand-over and state
    std::atomic<double> deviceRate { 48000 };
    std::atomic<double> latency { 0 };
    int blockSize = 512;
    std::vector<float> channelL[4], channelR[4];
    std::vector<float> masterL, masterR;
    std::vector<float> phonesL, phonesR;
    std::atomic<int> outputLayout { 2 };
    // recording tap

private:
    static int clampDeck (int deck) { return deck < 0 ? 0 : (deck > 3 ? 3 : deck); }
    bool releaseListHasRoom() const { return releaseList.size() < (size_t) kReleaseSlots; }
    void drainCommands();

    JUCE_DECLARE_NON_COPYABLE (Engine)
};

} // namespace corandel
