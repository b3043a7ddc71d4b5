#pragma once

#include "engine/Command.h"
#include "engine/Deck.h"
#include "engine/Lead.h"
#include "engine/Mixer.h"
#include "engine/MixerParams.h"
#include "intake/Track.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <cstdint>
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
    // The track the deck's published status belongs to: null while a load
    // waits for the audio thread, so the status still shows the track before.
    std::shared_ptr<const Track> publishedTrack (int deck);
    void freeReleased();

    // Headphone preview from a fraction of the track; an empty pointer stops it.
    void listen (std::shared_ptr<const Track> track, double startFraction);

    // Records the master after the limiter. False (nothing starts) without a writer.
    bool startRecording (std::unique_ptr<juce::AudioFormatWriter> writer, const juce::File& file);
    void stopRecording();

    // Any thread but the audio thread. A full queue drops the command.
    void send (const Command& command);

    // Audio thread.
    void installPending();
    void pickMaster();
    void applyCommand (const Command& command);
    // The beat leads: rebuildLeads fills `leads` from all four decks at once;
    // leadFor(d) records leadSource[d] and gives the Lead deck d renders with
    // (its master's, or the empty Lead). renderBlock calls both per chunk.
    void rebuildLeads();
    const Lead& leadFor (int deck);
    void renderBlock (float* const* outputs, int numOutputs, int offset, int n);
    // The last steps of a chunk: the preview into the headphones, the master
    // into the recorder, the buses onto the device's outputs.
    void renderPreview (int n);
    void recordChunk (int n);
    void routeOutputs (float* const* outputs, int numOutputs, int offset, int n);

    static constexpr int kQueueSlots = 4096;
    static constexpr int kReleaseSlots = 64;

    // Which thread owns what: "audio" fields are touched only by the audio
    // thread (and by prepare() while no device runs); atomics are read from
    // any thread; the rest says its lock or thread.
    std::atomic<float> cpuLoad { 0 };  // audio writes: render time over block time, smoothed
    MixerParams params;                // atomics: controls from any thread, meters from audio
    Mixer mixer { &params };           // audio
    Lead leads[4];                     // audio: rebuilt per chunk by rebuildLeads
    std::atomic<int> masterDeck { -1 }; // audio writes: the deck that leads, -1 none
    std::atomic<int> masterPick { -1 }; // the MASTER pick, -1 AUTO; the audio thread clears it
    std::array<Deck, 4> decks;         // audio; other threads read only deck.status
    std::atomic<int> leadSource[4] {}; // audio writes: the deck each follows, -1 none
    // The command queue: many senders under commandLock, one reader (audio).
    juce::AbstractFifo commandFifo { kQueueSlots };
    std::vector<Command> commandBuffer = std::vector<Command> (kQueueSlots);
    juce::SpinLock commandLock;
    // Track hand-over: the message thread writes, the audio thread installs
    // (try-lock only); everything from here to listenNextStart is under loadLock
    // unless it says otherwise.
    juce::SpinLock loadLock;
    std::shared_ptr<const Track> pendingTrack[4];
    std::shared_ptr<const Track> deckTracks[4]; // what each deck holds or will hold
    TrackMemory pendingMemory[4];
    bool pendingLoad[4] = { false, false, false, false };
    std::vector<std::shared_ptr<const Track>> releaseList; // replaced tracks, freed by freeReleased
    // headphone preview hand-over and state
    std::shared_ptr<const Track> listenNext;    // under loadLock
    std::shared_ptr<const Track> listenCurrent; // audio thread only
    std::shared_ptr<const Track> listenTrack;   // message thread only
    bool listenNew = false;                     // under loadLock
    double listenPos = 0;                       // track samples; audio thread only
    float listenFade = 0;                       // audio thread only
    std::atomic<double> listenSeek { -1 };      // start fraction asked for, -1 none
    std::atomic<double> listenFraction { 0 };
    std::atomic<bool> listening { false };
    // Under loadLock: the start fraction that travels with listenNext, so a
    // seek taken before the install (lock busy, list full) cannot land the
    // new track at a place meant for the old one.
    double listenNextStart = 0;
    std::atomic<double> deviceRate { 48000 };  // written by prepare
    std::atomic<double> latency { 0 };         // output latency, seconds; written at device start
    // Audio: the chunk length and the buffers of one chunk, sized by prepare.
    int blockSize = 512;
    std::vector<float> channelL[4], channelR[4];
    std::vector<float> masterL, masterR;
    std::vector<float> phonesL, phonesR;
    std::atomic<int> outputLayout { 2 };       // audio writes: the device's outputs, 2 or 4
    // Recording tap: the message thread starts and stops it (recorderLock),
    // the audio thread hands chunks to the writer, the recorder thread writes.
    juce::TimeSliceThread recorderThread { "CORANDEL recorder" };
    std::unique_ptr<juce::AudioFormatWriter::ThreadedWriter> recorder;
    juce::SpinLock recorderLock;
    std::atomic<bool> recording { false };
    std::atomic<std::int64_t> recordedSamples { 0 }; // frames handed to the writer
    juce::File recordFile;
    // Frames of the running recording that are missing from its file: chunks
    // the writer's buffer could not take and blocks the disk write failed.
    std::atomic<std::int64_t> lostSamples { 0 };
    // The rate in the running recording's WAV header. While the device runs
    // at another rate the tap writes nothing: those frames would play back
    // at the wrong speed and pitch.
    std::atomic<double> recordRate { 0 };

    static constexpr int kRecorderBuffer = 131072;

    // A deck index brought into 0..3.
    static int clampDeck (int deck) { return deck < 0 ? 0 : (deck > 3 ? 3 : deck); }

private:
    bool releaseListHasRoom() const { return releaseList.size() < (size_t) kReleaseSlots; }
    void drainCommands();
    void installPreview();

    JUCE_DECLARE_NON_COPYABLE (Engine)
};

// The REC control's side of a recording: where it goes and its WAV writer.
// The default folder is Music/"TARN CORANDEL"/"Recordings".
juce::File defaultRecordingFolder();

// "VARGENTO <local time>.wav" in the folder; when that name is taken (two
// recordings within one second) the next free name beside it, never the old file.
juce::File recordingFileFor (const juce::File& folder, juce::Time when);

// A new file for a recording with its 24-bit stereo WAV writer, or a null
// writer and the status line's error text.
struct RecordingTarget
{
    std::unique_ptr<juce::AudioFormatWriter> writer;
    juce::File file;
    juce::String error;
};
RecordingTarget openRecording (const juce::File& folder, juce::Time when, double sampleRate);

} // namespace corandel
