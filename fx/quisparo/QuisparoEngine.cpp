/*
 * Turns one block of audio into its filtered version in place, sample by sample. process first has
 * setUp turn the parameters into a Setup and the member block, then refreshes both stones' tone
 * targets. Each sample then advances the clock, the followers and the strike pulses, builds
 * coefficients, splits off the bass, runs the two models, and adds sparks, crush, dynamics, level
 * match and cuts before the dry and wet mix. The steps talk through engine members such as blend,
 * kickOctaves and matchGain, so their order matters. A state that stops being finite silences the
 * block and restarts the engine.
 */
#include "fx/quisparo/QuisparoEngine.h"
#include "fx/quisparo/QuisparoFilter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace tarn::quisparo
{
// one flat record: the adapter's destruction frees nothing of the engine's
static_assert (std::is_trivially_copyable_v<Engine> && std::is_trivially_destructible_v<Engine>);
namespace
{
constexpr float kPi = 3.14159265358979f;

// A NaN compares false here and so reads as off.
bool on (float toggle)
{
    return toggle >= 0.5f;
}

// Truncates to a choice from 0 to hi. With hi = 2, 1.7 gives 1, 5 gives 2, and -3 or NaN gives 0.
// The range is tested before the cast because converting an out-of-range float to int is
// undefined.
int choiceOf (float value, int hi)
{
    return value >= 1.0f ? (value >= (float) hi ? hi : (int) value) : 0;
}

// Per-sample factor of a one-pole glide over `seconds`.
float glideFactor (double seconds, double sampleRate)
{
    // After `seconds` the glide has covered 1 - 1/e, about 63 %, of the distance. For 0.002 s at
    // 48000 Hz the factor is 1 - exp(-1/96), about 0.0104.
    return (float) (1.0 - std::exp (-1.0 / (seconds * sampleRate)));
}

void glideTo (float& value, float target, float factor)
{
    value += (target - value) * factor;
}

// A fixed filter corner, held between 10 Hz and the top.
svf::Corner cornerAt (float hz, float maxF, double sampleRate)
{
    // maxF is at most 0.45 of the rate, which keeps the tangent's argument below its pole at pi/2.
    hz = hz < 10.0f ? 10.0f : (hz > maxF ? maxF : hz);
    return svf::Corner::of (std::tan (kPi * hz / (float) sampleRate));
}

float followFactor (float ms, double sampleRate)
{
    // A time of zero or less would divide by zero in glideFactor; factor 1 makes the follower jump
    // straight to its target instead.
    return ms <= 0 ? 1.0f : glideFactor (ms * 0.001, sampleRate);
}
} // namespace

// Everything that depends only on the parameters, worked out once per block.
struct Engine::Setup
{
    Engine::Clock clock;
    double beatPerSample = 0;
    // Glide factors per sample, not times; setUp derives them from the sample rate.
    float freno = 0, chop = 0, mixGlide = 0, pressSlow = 0, pressAttack = 0, pressRelease = 0, pressGain = 0,
          power = 0, match = 0, model = 0, followAttack = 1, followRelease = 1;
    float modelTarget = 0;
    // Drive and make-up gain of the GLASS (G) and SKELM (S) shapers. biasLevel is the SKELM
    // shaper's output at silence, which splitAndDrive subtracts.
    float driveG = 1, normG = 1, driveS = 1, biasS = 0, biasLevel = 0, normS = 1, spinOn = 0;
    // hold is a length in samples and may be fractional; levels is the number of quantising steps
    // per unit of amplitude.
    float sparks = 0, crush = 0, hold = 1, levels = 65536;
    svf::Corner keep, lowCut, highCut;
    float outputGain = 1;
    // spreadA and spreadB are pan angles in radians, spreadC is a plain mixing weight.
    float spreadA = 0, spreadB = 0, spreadC = 0, coarse = 1, fine = 1;
    float dryTarget = 0;
    bool fineOn = false, followOn = false, strikeOn = false, sparksOn = false, matchOn = false;
    int fineMode = 2, strikeShape = 0;
    bool frenoOn = false;
    float mix = 1, followAmount = 0, pulseLength = 0.5f, pulseDepth = 0, kick = 0, press = 0, width = 1;
};

namespace
{
// The two stones of one model on both channels, combined by the fine mode.
template <typename Coefs, typename Run>
void runStones (Engine::Blade* main, Engine::Blade* fine, const Coefs& c0, const Coefs& c1, const float* in,
                float* out, int channels, const Engine::Setup& s, Run run)
{
    // With the fine stone off, c1 is never read, which matters because buildCoefs leaves it
    // unbuilt in that case. The fine blades keep their last state.
    if (! s.fineOn)
    {
        for (int ch = 0; ch < channels; ++ch)
            out[ch] = run (main[ch], c0, in[ch]) * s.coarse;
        return;
    }
    // In series the fine stone filters the main stone's output after the coarse gain, so that gain
    // also sets how hard the fine stone is driven.
    if (s.fineMode == 0)
    {
        for (int ch = 0; ch < channels; ++ch)
            out[ch] = run (fine[ch], c1, run (main[ch], c0, in[ch]) * s.coarse) * s.fine;
        return;
    }
    // One channel has no room for spread, so both remaining modes become the same sum at 0.7071
    // each, equal to PARALLEL at spread 0.
    if (channels == 1)
    {
        out[0] = (run (main[0], c0, in[0]) * s.coarse + run (fine[0], c1, in[0]) * s.fine) * 0.7071f;
        return;
    }
    if (s.fineMode == 1)
    {
        float p[2], q[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            p[ch] = run (main[ch], c0, in[ch]) * s.coarse;
            q[ch] = run (fine[ch], c1, in[ch]) * s.fine;
        }
        // Constant-power panning: the squares of each stone's left and right weights add up to 1.
        out[0] = p[0] * std::cos (s.spreadA) + q[0] * std::cos (s.spreadB);
        out[1] = p[1] * std::sin (s.spreadA) + q[1] * std::sin (s.spreadB);
        return;
    }
    // STEREO: the main stone on the left input, the fine stone on the right
    const float p = run (main[0], c0, in[0]) * s.coarse;
    // Channel 1's fine blade is used because this stone hears the right input; main[1] and fine[0]
    // stay untouched in this mode.
    const float q = run (fine[1], c1, in[1]) * s.fine;
    // At spreadC = 1 each stone keeps its own side; at 0.5 both outputs carry the same average of
    // the two.
    out[0] = s.spreadC * p + (1.0f - s.spreadC) * q;
    out[1] = s.spreadC * q + (1.0f - s.spreadC) * p;
}

void clearBlades (Engine::Blade* main, Engine::Blade* fine)
{
    // Clears both channels whatever the buffer has. reset passes the same array twice, which
    // merely clears it twice.
    for (int ch = 0; ch < 2; ++ch)
        main[ch] = fine[ch] = Engine::Blade {};
}

// std::isfinite is overloaded, so std::all_of needs this single function to be able to deduce its
// type.
bool finite (float x)
{
    return std::isfinite (x);
}

template <size_t N>
bool allFinite (const float (&values)[N])
{
    return std::all_of (values, values + N, finite);
}
} // namespace

void Engine::prepare (double rate, int blockSize)
{
    // No buffer here is sized by the block, so any block length works without a new prepare.
    juce::ignoreUnused (blockSize);
    sampleRate = rate;
    reset();
}

// Returns the running state to silence and neutral gains but keeps sampleRate. The gliding tones
// are not cleared here; snap makes the next block overwrite them.
void Engine::reset()
{
    for (auto* blades : { skelmMain, skelmFine, glassMain, glassFine })
        clearBlades (blades, blades);
    for (auto& c : crossover)
        std::fill (std::begin (c), std::end (c), 0.0f);
    for (auto& c : sparkState)
        std::fill (std::begin (c), std::end (c), 0.0f);
    pressFast = pressSlow = inPower = outPower = 0;
    pressGain = matchGain = chopGain = 1;
    lastStep = std::numeric_limits<int64_t>::min();
    lastStrike = -1;
    laneStep = {};
    std::fill (std::begin (drunkPos), std::end (drunkPos), 0);
    history = {};
    historyPos = 0;
    jitterOctaves = 0;
    skipped = false;
    // Ten seconds since a strike of one second lies far past any normal pulse: at pulse length 0.5
    // the kick envelope is about exp(-50), so nothing kicks before the first strike.
    strikeTime = 10;
    strikeSeconds = 1;
    followEnv = kickOctaves = kickBite = frenoLevel = 0;
    crushHold[0] = crushHold[1] = crushCount = 0;
    for (int ch = 0; ch < 2; ++ch)
    {
        lowCut[ch][0] = lowCut[ch][1] = highCut[ch][0] = highCut[ch][1] = 0;
        dcPrev[ch] = dcOut[ch] = 0;
    }
    // The next non-empty block jumps tones, blend and mix gains to their targets instead of
    // gliding there from old values.
    snap = true;
}

// Besides the returned Setup this writes the member block, which the coefficient builders read, so
// it must run before any sample is processed.
Engine::Setup Engine::setUp (const Params& live, const Transport& transport)
{
    const double sr = sampleRate;
    Setup s;
    // A tempo of 1 or less, or NaN, falls back to 120, so the divisions by tempo below cannot hit
    // zero.
    const double tempo = transport.bpm > 1 ? transport.bpm : 120.0;
    s.beatPerSample = tempo / 60.0 / sr;
    s.clock = Engine::clockFor (live, tempo);
    const double stepSeconds = s.clock.stepBeats * 60.0 / tempo;

    // Glide time is a share of the step, never under 1.5 ms. At 120 bpm a quarter-beat step lasts
    // 0.125 s, and kGlide = 0.25 gives 0.125 * 0.125 = 0.0156 s. Negative values are raised to 0
    // first because their power 1.5 would be NaN.
    const double t = std::max (stepSeconds * std::pow ((double) std::max (live[kGlide], 0.0f), 1.5), 0.0015);
    block.glideCut = glideFactor (t, sr);
    block.glideShape = glideFactor (std::max (t, 0.003), sr);

    s.freno = glideFactor (0.05, sr);
    s.chop = glideFactor (0.0025, sr);
    s.mixGlide = glideFactor (0.02, sr);
    s.pressSlow = glideFactor (0.3, sr);
    s.pressAttack = glideFactor (0.002, sr);
    s.pressRelease = glideFactor (0.07, sr);
    s.pressGain = glideFactor (0.003, sr);
    s.power = glideFactor (0.5, sr);
    s.match = glideFactor (0.25, sr);
    s.model = glideFactor (0.006, sr);
    s.followAttack = followFactor (live[kFollowAttack], sr);
    s.followRelease = followFactor (live[kFollowRelease], sr);
    s.modelTarget = on (live[kEngineModel]) ? 1.0f : 0.0f;

    // At 44100 Hz this is 19845 Hz; from about 44.4 kHz upward the fixed 20000 Hz applies.
    block.maxF = (float) std::min (0.45 * sr, 20000.0);
    // Damping falls from 2.22 at kSharp = 0 to 0.247 at 1, and less damping means a stronger
    // resonance.
    block.sharpK = 1.0f / (0.45f * std::pow (9.0f, std::clamp (live[kSharp], 0.0f, 1.0f)));
    block.stone = choiceOf (live[kStone], 2);

    const float spin = live[kSpin];
    s.sparksOn = on (live[kSparksOn]);
    s.spinOn = s.sparksOn ? spin : 0.0f;
    s.driveG = 1.0f + 24.0f * spin * spin;
    // Scales the shaper so an input of 0.3 comes out at 0.3. At spin 1 the drive is 25, the tanh
    // is nearly 1 and the factor is about 0.3.
    s.normG = 0.3f / std::tanh (0.3f * s.driveG);
    s.driveS = 1.0f + 16.0f * s.spinOn * s.spinOn;
    s.biasS = 0.15f * s.spinOn;
    s.biasLevel = std::tanh (s.biasS);
    const float span = std::tanh (0.3f * s.driveS + s.biasS) - s.biasLevel;
    // A very large bias pushes both tanh values towards 1 and the span towards 0. The fallback is
    // about 0.3 / 0.0001, so the gain stays bounded and does not jump at the threshold.
    s.normS = span > 0.0001f ? 0.3f / span : 3000.0002f;

    s.sparks = s.sparksOn ? live[kSparks] : 0.0f;
    s.crush = s.sparksOn ? live[kCrush] : 0.0f;
    // Crush 0.5 holds each value for 11 samples and crush 1 for 41, while the levels below fall
    // from 65536 to 8.
    s.hold = 1.0f + 40.0f * s.crush * s.crush;
    s.levels = std::exp2 (16.0f - 13.0f * s.crush);

    s.keep = cornerAt (live[kKeep], block.maxF, sr);
    s.lowCut = cornerAt (live[kLowCut], block.maxF, sr);
    s.highCut = cornerAt (live[kHighCut], block.maxF, sr);
    // Decibels to gain, with -100 and below treated as full silence rather than a tiny gain.
    s.outputGain = live[kOutput] > -100.0f ? std::pow (10.0f, live[kOutput] / 20.0f) : 0.0f;

    const float spread = live[kFineSpread];
    // Spread 0 puts both stones at pi/4, the centre. Spread 1 gives angles 0 and pi/2: main stone
    // fully left, fine stone fully right.
    s.spreadA = (1.0f - spread) * kPi / 4.0f;
    s.spreadB = (1.0f + spread) * kPi / 4.0f;
    s.spreadC = 0.5f + 0.5f * spread;
    // A setting of 0.8 is unity gain for either stone.
    s.coarse = live[kCoarse] / 0.8f;
    s.fine = live[kFine] / 0.8f;

    s.dryTarget = on (live[kDryOn]) ? 1.0f - live[kMix] : 0.0f;
    s.fineOn = on (live[kFineOn]);
    s.followOn = on (live[kFollowOn]);
    s.strikeOn = on (live[kStrikeOn]);
    s.matchOn = on (live[kMatch]);
    const float mode = live[kFineMode]; // 0 SERIES, 1 PARALLEL, any other value STEREO
    s.fineMode = mode >= 0.0f && mode < 1.0f ? 0 : (mode >= 1.0f && mode < 2.0f ? 1 : 2);
    s.strikeShape = choiceOf (live[kStrikeShape], 2);
    s.frenoOn = on (live[kFreno]);
    s.mix = live[kMix];
    s.followAmount = live[kFollowAmount];
    s.pulseLength = live[kPulseLength];
    s.pulseDepth = live[kPulseDepth];
    s.kick = live[kKick];
    s.press = live[kPress];
    s.width = live[kWidth];
    return s;
}

void Engine::process (const Params& live, juce::AudioBuffer<float>& buffer, const Transport& transport) noexcept
{
    // Channels beyond the second are not filtered.
    const int channels = std::min (buffer.getNumChannels(), 2);
    const int samples = buffer.getNumSamples();
    // An empty block leaves before snap is consumed, so the jump to the targets waits for real
    // samples.
    if (channels <= 0 || samples <= 0)
        return;
    // Decaying filter states would otherwise reach denormal numbers, which many processors handle
    // very slowly.
    juce::ScopedNoDenormals noDenormals;

    const auto s = setUp (live, transport);
    // knob changes reach the targets every block, not only at new steps
    computeTargets (live, 0, laneStep);
    // The fine stone takes the lanes of an earlier step from the 32-entry ring. Adding 32 keeps
    // the index from going negative: position 3 with lag 5 gives 30.
    computeTargets (live, 1, history[(size_t) ((historyPos - s.clock.lag + 32) % 32)]);
    if (snap)
    {
        for (int stone = 0; stone < 2; ++stone)
        {
            skelmNow[stone] = skelmTarget[stone];
            glassNow[stone] = glassTarget[stone];
        }
        blend = s.modelTarget;
        wetGain = s.mix;
        dryGain = s.dryTarget;
        snap = false;
    }

    // With one channel both pointers name the same data, so the peak and power sums below need no
    // mono case.
    float* data[2] = { buffer.getWritePointer (0), buffer.getWritePointer (channels - 1) };
    // A starting value only: the real corner needs the main cutoff, which is known once buildCoefs
    // has run for the first sample.
    auto sparksCorner = svf::Corner::of (std::tan (kPi * 3000.0f / (float) sampleRate));
    Coef coef[2];
    GlassCoef glassCoef[2];

    for (int n = 0; n < samples; ++n)
    {
        // The position is worked out from the block's start each time, so rounding errors do not
        // pile up over the block.
        runClock (live, s.clock, transport.beat + n * s.beatPerSample);
        strikeTime += 1.0 / sampleRate;
        glideTo (frenoLevel, s.frenoOn ? 1.0f : 0.0f, s.freno);

        const float x[2] = { data[0][n], data[channels - 1][n] };
        const float peak = std::max (std::abs (x[0]), std::abs (x[1]));
        glideTo (followEnv, peak, peak > followEnv ? s.followAttack : s.followRelease);
        // An envelope of 0.1 gives 0.3 to the power 0.6, about 0.49; from one third upward the
        // follower is at full amount.
        const float follow = s.followOn ? std::pow (std::min (3.0f * followEnv, 1.0f), 0.6f) * s.followAmount : 0.0f;
        glideTo (inPower, (x[0] * x[0] + x[1] * x[1]) * 0.5f, s.power);

        // Must come before buildCoefs, which reads the kickOctaves and kickBite set here.
        const float kick = runPulses (s);
        glideTo (blend, s.modelTarget, s.model);
        // A one-pole glide only creeps towards its target. Landing exactly on 0 or 1 is what lets
        // the idle model be skipped.
        if (std::abs (blend - s.modelTarget) < 0.0001f)
            blend = s.modelTarget;
        const float mainCut = buildCoefs (s, follow, kick, coef, glassCoef);
        // The spark corner moves once per block. A cutoff of 4000 Hz gives 6000 Hz, and 1000 Hz is
        // lifted to the 2500 Hz floor.
        if (n == 0)
        {
            // a floor above the top (only at very low rates) gives way to the top
            const float top = std::min (block.maxF, 12000.0f);
            const float corner = std::min (std::max (1.5f * mainCut, 2500.0f), top);
            sparksCorner = svf::Corner::of (std::tan (kPi * corner / (float) sampleRate));
        }

        // Zeroed so that the second slot reads as silence when there is one channel.
        float low[2] = {}, skelmIn[2] = {}, glassIn[2] = {}, y[2] = {};
        splitAndDrive (s, x, channels, low, skelmIn, glassIn);
        runModels (s, coef, glassCoef, skelmIn, glassIn, channels, y);
        sparkAndCrush (s, sparksCorner, channels, y);
        pressAndReturn (s, low, channels, y);
        finish (s, channels, y);

        glideTo (dryGain, s.dryTarget, s.mixGlide);
        glideTo (wetGain, s.mix, s.mixGlide);
        for (int ch = 0; ch < channels; ++ch)
        {
            // Beyond 1 the excess is bent by a tanh: 1.5 becomes 1 + tanh(0.5), about 1.46. The
            // curve joins at 1 without a kink and never exceeds 2.
            float o = (wetGain * y[ch] + dryGain * x[ch]) * s.outputGain;
            if (std::abs (o) > 1.0f)
                o = std::copysign (1.0f + svf::tanh (std::abs (o) - 1.0f), o);
            data[ch][n] = o;
        }
    }

    // A NaN in a recursive filter feeds itself forever, so the whole block is dropped and the next
    // one starts from a fresh state.
    if (clearBrokenState (channels))
    {
        reset();
        if (! buffer.hasBeenCleared())
            buffer.clear();
    }
}

// The strike's chop gain and the kick's envelope k, which it returns.
float Engine::runPulses (const Setup& s)
{
    // The 1 ms minimum also keeps the division in the ramp away from zero.
    const double pulseSeconds = std::max (strikeSeconds * s.pulseLength, 0.001);
    // Strikes off, or FRENO past halfway, opens the chop by gliding to 1; the kick envelope below
    // ignores FRENO.
    if (! s.strikeOn || frenoLevel >= 0.5f)
    {
        glideTo (chopGain, 1.0f, s.chop);
    }
    else
    {
        const float ramp = (float) std::min (strikeTime / pulseSeconds, 1.0);
        // Shape 0 is a gate, 1 falls and 2 rises over the pulse. With depth 0.8, halfway through
        // the pulse the gate is at 1 and both ramps at 0.6; afterwards shapes 0 and 1 rest at 0.2
        // and shape 2 at 1.
        float target = strikeTime < pulseSeconds ? 1.0f : 1.0f - s.pulseDepth;
        if (s.strikeShape == 1)
            target = 1.0f - s.pulseDepth * ramp;
        else if (s.strikeShape == 2)
            target = 1.0f - s.pulseDepth + s.pulseDepth * ramp;
        glideTo (chopGain, target, s.chop);
    }
    const float k = s.strikeOn ? (float) std::exp (-strikeTime / (0.4 * pulseSeconds + 0.0001)) : 0.0f;
    kickOctaves = 3.0f * k * s.kick;
    // A negative kick lowers the cutoff but still raises the bite, hence the absolute value.
    kickBite = 0.5f * k * std::abs (s.kick);
    return k;
}

// Both models' coefficients for this sample; an idle model's settings follow
// their targets instead. Returns the main stone's cutoff of the picked model.
float Engine::buildCoefs (const Setup& s, float follow, float k, Coef* coef, GlassCoef* glassCoef)
{
    float skelmCut = 2000.0f, glassCut = 2000.0f;
    if (blend < 1.0f)
    {
        // Modulation is in octaves: the follower reaches 4 here and 5 in GLASS, the kick 3 here
        // and 4 in GLASS. prepareCoef also glides the tone, so it runs once per stone and sample.
        const float m = 4.0f * follow + kickOctaves;
        skelmCut = prepareCoef (0, m, kickBite, coef[0]);
        if (s.fineOn)
            prepareCoef (1, m, kickBite, coef[1]);
    }
    else
    {
        // Keeps the idle tone current, so a model that fades in starts on the present step instead
        // of sweeping from an old one.
        skelmNow[0] = skelmTarget[0];
        skelmNow[1] = skelmTarget[1];
    }
    if (blend > 0.0f)
    {
        const float m = 5.0f * follow + (s.strikeOn ? 4.0f * k * s.kick : 0.0f);
        glassCut = prepareGlassCoef (0, m, glassCoef[0]);
        if (s.fineOn)
            prepareGlassCoef (1, m, glassCoef[1]);
    }
    else
    {
        glassNow[0] = glassTarget[0];
        glassNow[1] = glassTarget[1];
    }
    // Picks by the target, not by blend, so the spark corner follows the new model as soon as a
    // crossfade begins.
    return s.modelTarget >= 1.0f ? glassCut : skelmCut;
}

// Splits at KEEP (low passes untouched) and drives the part above it into
// each model's shaper; both shapers pass 0.3 at unity.
void Engine::splitAndDrive (const Setup& s, const float* x, int channels, float* low, float* skelmIn,
                            float* glassIn)
{
    for (int ch = 0; ch < channels; ++ch)
    {
        float* c = crossover[ch];
        // Two equal Butterworth stages in series on each side make a Linkwitz-Riley split, whose
        // low and high parts add back to a flat level. Each stage owns two of the eight states.
        low[ch] = s.keep.lowPass (c + 2, s.keep.lowPass (c, x[ch]));
        const float high = s.keep.highPass (c + 6, s.keep.highPass (c + 4, x[ch]));
        glassIn[ch] = blend > 0.0f && s.spinOn > 0.0f ? svf::tanh (s.driveG * high) * s.normG : high;
        // The bias makes the curve uneven and so adds even harmonics; taking off biasLevel brings
        // silence back to about 0.
        skelmIn[ch] = s.spinOn > 0.0f ? (svf::tanh (s.driveS * high + s.biasS) - s.biasLevel) * s.normS : high;
    }
}

void Engine::runModels (const Setup& s, const Coef* coef, const GlassCoef* glassCoef, const float* skelmIn,
                        const float* glassIn, int channels, float* y)
{
    float skelmOut[2] = {}, glassOut[2] = {};
    // A model that is fully faded out has its blades cleared, so its next fade-in does not release
    // an old tail.
    if (blend < 1.0f)
        runStones (skelmMain, skelmFine, coef[0], coef[1], skelmIn, skelmOut, channels, s, runBlade);
    else
        clearBlades (skelmMain, skelmFine);
    if (blend > 0.0f)
        runStones (glassMain, glassFine, glassCoef[0], glassCoef[1], glassIn, glassOut, channels, s, runGlassBlade);
    else
        clearBlades (glassMain, glassFine);
    for (int ch = 0; ch < channels; ++ch)
        y[ch] = skelmOut[ch] * (1.0f - blend) + glassOut[ch] * blend;
}

void Engine::sparkAndCrush (const Setup& s, const svf::Corner& sparks, int channels, float* y)
{
    // Counted once per sample, outside the channel loop, so both channels refresh their held value
    // together.
    if (s.crush > 0.0f)
        crushCount += 1.0f;
    for (int ch = 0; ch < channels; ++ch)
    {
        if (s.sparks > 0.0f)
        {
            // the rectified term adds harmonics that the last high-pass keeps above the corner
            float* st = sparkState[ch];
            const float h = sparks.highPass (st + 2, sparks.highPass (st, y[ch]));
            const float e = 0.6f * svf::tanh (3.0f * h) + 0.8f * std::abs (h);
            y[ch] += sparks.highPass (st + 4, e) * 1.6f * s.sparks;
        }
        if (s.crush > 0.0f)
        {
            // fractional hold lengths come out right on average
            if (s.hold <= 1.0f || crushCount >= s.hold)
                crushHold[ch] = std::round (y[ch] * s.levels) / s.levels;
            y[ch] = crushHold[ch];
        }
    }
    // Subtracted after the loop, or the second channel would miss its refresh. Keeping the
    // remainder handles fractions: a hold of 1.5 refreshes on two of every three samples.
    if (s.crush > 0.0f && crushCount >= s.hold)
        crushCount -= s.hold;
}

// PRESS (attacks pushed down, tails lifted), the bass returned, and MATCH.
void Engine::pressAndReturn (const Setup& s, const float* low, int channels, float* y)
{
    const float peak = std::max (std::abs (y[0]), std::abs (y[1]));
    glideTo (pressFast, peak, peak > pressFast ? s.pressAttack : s.pressRelease);
    glideTo (pressSlow, peak, s.pressSlow);
    // The ratio of slow to fast level sets the gain. At full press, slow 0.1 against fast 0.2
    // gives 0.5 to the power 0.8, about 0.57, and fast 0.05 gives about 1.74. Near silence it
    // stays 1, so faint noise is not lifted.
    float p = 1;
    if (s.press > 0.0f && pressSlow > 0.0001f)
        p = std::clamp (std::pow ((pressSlow + 0.00001f) / (pressFast + 0.00001f), 0.8f * s.press), 0.5f, 2.0f);
    glideTo (pressGain, p, s.pressGain);

    // The bass joins after the press gain and is therefore not pumped by it.
    for (int ch = 0; ch < channels; ++ch)
        y[ch] = y[ch] * pressGain + low[ch];
    // Mono takes the plain square because the unused channel is 0 and averaging would halve the
    // power.
    glideTo (outPower, channels == 2 ? (y[0] * y[0] + y[1] * y[1]) * 0.5f : y[0] * y[0], s.power);
    float m = 1;
    // Power ratios need a square root to become a gain: 0.04 in against 0.01 out gives 2, the
    // upper limit. outPower is measured before this gain is applied, so the match does not chase
    // itself.
    if (s.matchOn && inPower > 1e-8f && outPower > 1e-8f)
        m = std::clamp (std::sqrt (inPower / outPower), 0.1f, 2.0f);
    glideTo (matchGain, m, s.match);
}

// Level match and chop, DC blocker, LOW CUT and HIGH CUT, then the width.
void Engine::finish (const Setup& s, int channels, float* y)
{
    for (int ch = 0; ch < channels; ++ch)
    {
        const float v = y[ch] * matchGain * chopGain;
        // Passes changes and lets a constant offset decay; the corner lies near 4 Hz at 48 kHz.
        // dcPrev must still hold the previous sample here.
        dcOut[ch] = 0.9995f * dcOut[ch] + v - dcPrev[ch];
        dcPrev[ch] = v;
        y[ch] = s.highCut.lowPass (highCut[ch], s.lowCut.highPass (lowCut[ch], dcOut[ch]));
    }
    if (channels == 2)
    {
        // Width 0 gives mono, 1 leaves the image as it is, and more widens it by raising the
        // difference signal.
        const float mid = (y[0] + y[1]) * 0.5f, side = (y[0] - y[1]) * 0.5f * s.width;
        y[0] = mid + side;
        y[1] = mid - side;
    }
}
// Clears every blade whose states are no longer finite; true when anything
// in the running state is broken, so the engine must start again.
bool Engine::clearBrokenState (int channels)
{
    bool broken = false;
    for (auto* blades : { skelmMain, skelmFine, glassMain, glassFine })
        for (int ch = 0; ch < 2; ++ch)
        {
            auto& b = blades[ch];
            // Any NaN or infinity survives addition, so one test on the sum covers all the states
            // in it.
            const float sum = b.s1 + b.s2 + b.s3 + b.s4 + b.formant[0][0] + b.formant[1][0] + b.formant[2][0];
            if (! std::isfinite (sum))
            {
                b = Blade {};
                broken = true;
            }
        }
    // One state per cut filter is enough, since each Corner step mixes both states and a NaN in
    // the second reaches the first on the next sample.
    for (int ch = 0; ch < channels; ++ch)
        broken = broken || ! allFinite (crossover[ch]) || ! allFinite (sparkState[ch]) || ! finite (lowCut[ch][0])
                 || ! finite (highCut[ch][0]) || ! finite (dcOut[ch]);
    return broken || ! finite (pressFast) || ! finite (outPower) || ! finite (matchGain);
}

} // namespace tarn::quisparo
