// The rig's audio path: preparation, release, the parameter refresh and the per-block
// chain (power dry copy, tuner feed, gate, input gain and meter, mix dry copy, pedal, amp
// and cab slots, post-EQ, global mix, output gain, power cross-fade, mute ramp).

#include "Processor.h"

#include "loader/DecibelGain.h"

#include <cmath>
#include <optional>
#include <utility>

namespace Karvo::Pelorin
{
namespace
{

// 25 gives 0.25; values outside 0 to 100 are clamped, so 130 gives 1.0.
double fractionOfPercent (double percent) noexcept
{
    return juce::jlimit (0.0, 1.0, percent / 100.0);
}

// Ramps last 20 ms: 48000 Hz gives 960 steps. A part step is dropped, so 11025 Hz gives 220 and
// not 220.5.
int rampSteps (double sampleRate) noexcept
{
    return static_cast<int> (std::floor (0.020 * sampleRate));
}

// The largest |x| of a block (samples that are not numbers are passed over), in two
// independent lanes.
double peakMagnitude (const double* samples, int numSamples) noexcept
{
    double even = 0.0, odd = 0.0;
    int n = 0;

    for (; n + 1 < numSamples; n += 2)
    {
        // The running peak has to stay the first argument: std::max returns it when the comparison
        // with a NaN is false. Swapped arguments would let the NaN through.
        even = std::max (even, std::abs (samples[n]));
        odd = std::max (odd, std::abs (samples[n + 1]));
    }

    // The last sample of an odd length: with 5 samples the loop covers 0 to 3 and index 4 is taken
    // here. An empty block yields 0.
    if (n < numSamples)
        even = std::max (even, std::abs (samples[n]));

    return std::max (even, odd);
}

} // namespace

void Processor::prepareToPlay (int blockSize, double sampleRate)
{
    maxBlockSize = blockSize;
    currentSampleRate = sampleRate;

    // Two channels whatever the bus layout, because renderNamSlot feeds its engine the same signal
    // twice. An unchanged size keeps the memory.
    if (slotBuffer.getNumChannels() != 2 || slotBuffer.getNumSamples() != blockSize)
        slotBuffer.setSize (2, blockSize, false, false, false);

    // The fallback rate serves the gate, the post-EQ and the tuner; the delays, engines and
    // impulses receive the rate as it was passed.
    const double fs = sampleRate > 0.0 ? sampleRate : 44100.0;
    noiseGate.prepare (fs);

    for (auto* delay : { &powerDelay, &mixDelay, &pedalDelay, &ampDelay, &cabDelay })
        delay->prepare (blockSize, sampleRate);

    ampEngine.prepareToPlay (sampleRate, blockSize);
    pedalEngine.prepareToPlay (sampleRate, blockSize);
    cabEngine.prepareToPlay (sampleRate, blockSize);
    pedalImpulse.prepare (blockSize, sampleRate);
    cabImpulse.prepare (blockSize, sampleRate);

    postEq.prepare (fs);

    // Only the rig that owns the tuner prepares it: the other one feeds it while it runs.
    if (ownsTunerThread)
        tunerInUse->prepare (fs, blockSize);

    for (auto* ramp : { &inputGain, &outputGain, &muteGain })
        ramp->setStepsToTarget (rampSteps (sampleRate));

    // Both gains start at unity, and the first processed block sets the knobs' values as targets,
    // unless refreshFromParameters jumps to them before that. Mute starts at its current state, so
    // a muted rig does not let a fading burst through.
    inputGain.jumpTo (1.0);
    outputGain.jumpTo (1.0);
    muteGain.jumpTo (outputMuted.load() ? 0.0 : 1.0);

    inputMeter.reset();

    if (! parametersSynced.load())
        syncParametersFromState();

    // Computed after the slots are prepared and the offsets are cached, as it depends on both. The
    // total is stored without a call to onLatencyChanged.
    totalLatencySamples.store (computeTotalLatency());
    resumeLoadsCutShort();
}

// Puts every gain, mix and delay straight at its parameter value, with no ramp or cross-fade, and
// asks for the gate and impulse histories to be cleared. It takes latencyLock through
// syncParametersFromState, which processBlock does not. The targets must match those processBlock
// sets, or the next block would start a fade.
void Processor::refreshFromParameters() noexcept
{
    syncParametersFromState();
    const auto p = cache.snapshot();

    noiseGate.reset();
    pedalImpulse.requestHistoryClear();
    cabImpulse.requestHistoryClear();

    inputGain.jumpTo (gainFromDecibels (p.in));
    outputGain.jumpTo (gainFromDecibels (p.out));
    muteGain.jumpTo (outputMuted.load() ? 0.0 : 1.0);

    // Only the pedal slot has a mix of its own; amp and cab engines stay fully wet.
    pedalEngine.setMixAndGainImmediately (p.pedalMix, p.pedalGain);
    ampEngine.setMixAndGainImmediately (100.0, p.namGain);
    cabEngine.setMixAndGainImmediately (100.0, p.irGain);

    // Read after the sync above, which may have changed the applied latencies. A set p.power gives
    // a wet level of 0, so it means that the rig is bypassed.
    const int latency = alignmentLatency();
    powerDelay.jumpTo (latency, p.power ? 0.0 : 1.0);
    mixDelay.jumpTo (latency, fractionOfPercent (p.mix));

    // With a model, the pedal mix is applied inside runEngine, so the delay only fades the bypass
    // between 0 and 1. With an impulse response, the delay itself does the mixing and receives the
    // percentage: a mix of 40 gives 0.4.
    if (pedalEngine.hasModel.load())
        pedalDelay.jumpTo (pedalEngine.appliedLatencySamples.load(), p.pedalBypass ? 0.0 : 1.0);
    else if (pedalImpulse.holdsImpulseResponse())
        pedalDelay.jumpTo (impulseLatency (pedalImpulse), p.pedalBypass ? 0.0 : fractionOfPercent (p.pedalMix));
    else
        pedalDelay.jumpTo (0, 0.0);

    if (ampEngine.hasModel.load())
        ampDelay.jumpTo (ampEngine.appliedLatencySamples.load(), p.namBypass ? 0.0 : 1.0);
    else
        ampDelay.jumpTo (0, 0.0);

    if (cabEngine.hasModel.load())
        cabDelay.jumpTo (cabEngine.appliedLatencySamples.load(), p.irBypass ? 0.0 : 1.0);
    else if (cabImpulse.holdsImpulseResponse())
        cabDelay.jumpTo (impulseLatency (cabImpulse), p.irBypass ? 0.0 : 1.0);
    else
        cabDelay.jumpTo (0, 0.0);

    // The new gains first, then the reset: it ends the cross-fades the new gains start, so
    // the bands jump to the current knobs like every other value here.
    postEq.update (p.postEqLow, p.postEqMid, p.postEqHigh);
    postEq.resetState();
}

void Processor::releaseResources()
{
    // A load still on its way is not lost with the loaders' requests: the next prepare asks
    // for it again, and it is built for the settings prepared then.
    std::array<std::optional<ModelRecord>, 3> cutShort;

    // Has to run before resetLoaders, which cancels the requests and clears the records copied
    // here. A record whose file does not exist is not kept.
    for (auto slot : { amp, pedal, cab })
    {
        if (! loaderFor (slot).isBusy())
            continue;

        const juce::ScopedLock lock (modelRecordLock);

        if (const auto& record = modelRecords[(size_t) indexOf (slot)]; record.fileExists)
            cutShort[(size_t) indexOf (slot)] = record;
    }

    // Also empties loadsCutShort, so the saved records can be stored only after this call.
    resetLoaders();

    {
        const juce::ScopedLock lock (modelRecordLock);
        loadsCutShort = std::move (cutShort);
    }

    noiseGate.reset();

    for (auto* delay : { &powerDelay, &mixDelay, &pedalDelay, &ampDelay, &cabDelay })
        delay->reset();

    ampEngine.releaseResources();
    pedalEngine.releaseResources();
    cabEngine.releaseResources();
    pedalImpulse.releaseResources();
    cabImpulse.releaseResources();

    postEq.resetState();

    if (ownsTunerThread)
        tunerInUse->stop();

    inputMeter.reset();
    outputGain.jumpTo (1.0);
    muteGain.jumpTo (1.0);

    if (slotBuffer.getNumChannels() > 0 || slotBuffer.getNumSamples() > 0)
        slotBuffer.setSize (0, 0);

    // From here on processBlock returns at once for every block that holds samples, until the next
    // prepare.
    maxBlockSize = 0;
}

// Drops everything that is pending for the slots, including loads kept for the next prepare, so
// that an old request cannot come back later. releaseResources relies on this and puts its own
// copies in afterwards.
void Processor::resetLoaders() noexcept
{
    ampModelLoader.cancelPending();
    pedalModelLoader.cancelPending();
    cabModelLoader.cancelPending();

    for (auto& flag : autoPdcEstimatePending)
        flag.store (false);

    // Pending rebuilds end here; the models that play stay (a restore clears the slots
    // its state does not name by itself).
    ampEngine.cancelPendingLoads();
    pedalEngine.cancelPendingLoads();
    cabEngine.cancelPendingLoads();
    pedalImpulse.cancelPendingLoad();
    cabImpulse.cancelPendingLoad();

    for (auto slot : { amp, pedal, cab })
    {
        clearModelRecord (slot);
        forgetLoadCutShort (slot);
    }

    // An async update that is already queued then finds no flag set and reloads nothing.
    for (auto& flag : reloadPending)
        flag.store (false);

    impulseRestoreFailed.store (false);
}

void Processor::forgetLoadCutShort (ModelSlot slot)
{
    const juce::ScopedLock lock (modelRecordLock);
    loadsCutShort[(size_t) indexOf (slot)].reset();
}

// Runs at the end of prepareToPlay, when the engines know the new rate and block size. The record
// goes back first, as resetLoaders cleared it, and the load is requested after that.
void Processor::resumeLoadsCutShort()
{
    for (auto slot : { amp, pedal, cab })
    {
        const auto index = (size_t) indexOf (slot);
        std::optional<ModelRecord> record;

        {
            const juce::ScopedLock lock (modelRecordLock);
            // Taking the entry out means each interrupted load is asked for once, even if
            // prepareToPlay is called again. The lock covers only the records and is released
            // before the loader is called.
            record = std::exchange (loadsCutShort[index], std::nullopt);

            // Copy-constructed (JUCE's copy assignment of an empty block hands null pointers
            // to memcpy).
            if (record)
                modelRecords[index] = ModelRecord (*record);
        }

        if (! record)
            continue;

        // A file whose bytes were not read yet is read again.
        auto& loader = loaderFor (slot);
        const bool accepted = record->data.isEmpty() ? loader.requestLoad (record->file, 0, record->slimmableSize)
                                                     : loader.requestLoad (record->data, record->name, 0, record->slimmableSize);

        // A refused request must not leave a record behind for a model that will not arrive.
        if (accepted)
            notifyModelListeners (slot, false);
        else
            clearModelRecord (slot);
    }
}

//==============================================================================
void Processor::processBlock (juce::AudioBuffer<double>& buffer, bool feedTuner) noexcept
{
    // Until the first full sync, only the raw values are copied. The full sync would take
    // latencyLock and could make the audio thread wait for a loader.
    if (! parametersSynced.load())
        readParameterCache();

    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    // The work buffers are sized for maxBlockSize, so a larger block passes through untouched.
    if (numSamples > maxBlockSize)
        return;

    // One snapshot serves the whole block, so all stages work with the same knob values even if
    // one moves meanwhile.
    const auto p = cache.snapshot();
    const int latency = alignmentLatency();

    // Has to come before anything alters the buffer, because this is the raw signal that the
    // bypass plays.
    powerDelay.beginBlock (buffer, latency, true, p.power ? 0.0 : 1.0);

    // Fed ahead of the gate and the gains, and also while the rig is bypassed. Only channel 0 is
    // used.
    if (feedTuner && numChannels > 0 && numSamples > 0)
        tunerInUse->pushInput (buffer.getReadPointer (0), numSamples);

    // Fully bypassed: no slot runs, but the raw signal is still delayed by the alignment latency,
    // so switching does not shift it in time. The mute applies here as well.
    if (! powerDelay.isWetAudible())
    {
        meterRawInput (buffer);

        if (powerDelay.isValidForBlock())
            powerDelay.processDelay (buffer, false);

        applyMuteRamp (buffer);
        return;
    }

    if (numChannels > 0 && numSamples > 0)
    {
        // The gate comes before the input gain, so turning that knob does not change the level the
        // gate sees.
        noiseGate.process (buffer, p.gate);

        inputGain.setTarget (gainFromDecibels (p.in));
        double peak0 = 0.0, peak1 = 0.0;
        auto* const* data = buffer.getArrayOfWritePointers();

        if (inputGain.isRamping())
        {
            for (int n = 0; n < numSamples; ++n)
            {
                const double gain = inputGain.getNextValue();

                for (int channel = 0; channel < numChannels; ++channel)
                    data[channel][n] *= gain;

                // Measured after the gate and the gain, unlike in meterRawInput. The peak comes
                // first in std::max for the same reason as in peakMagnitude.
                peak0 = std::max (peak0, std::abs (data[0][n]));

                if (numChannels >= 2)
                    peak1 = std::max (peak1, std::abs (data[1][n]));
            }
        }
        else
        {
            // Settled: one multiply per channel (none at unity), then the peaks.
            const double gain = inputGain.getTargetValue();

            if (gain != 1.0)
                for (int channel = 0; channel < numChannels; ++channel)
                    juce::FloatVectorOperations::multiply (data[channel], gain, numSamples);

            peak0 = peakMagnitude (data[0], numSamples);

            if (numChannels >= 2)
                peak1 = peakMagnitude (data[1], numSamples);
        }

        // Every channel gets the gain, but only the first two are metered. Peaks are capped at 10,
        // which is 20 dB above full scale.
        const int meterChannels = numChannels >= 2 ? 2 : 1;
        inputMeter.publish (static_cast<float> (std::min (10.0, peak0)), static_cast<float> (std::min (10.0, peak1)),
                            meterChannels);
    }
    else
    {
        inputMeter.publish (0.0f, 0.0f, 1);
    }

    // Taken here, the dry side of the global mix contains the gate and the input gain but none of
    // the slots or the post-EQ.
    mixDelay.beginBlock (buffer, latency, false, fractionOfPercent (p.mix));

    // A model takes precedence over an impulse response, and with neither the signal passes on
    // unchanged. The impulse path receives the gain knob less 12 dB, so a knob at 12 plays it at 0
    // dB.
    if (pedalEngine.hasModel.load())
        renderNamSlot (buffer, pedalEngine, pedalDelay, p.pedalBypass, pedalEngine.appliedLatencySamples.load(),
                       p.pedalGain, p.pedalMix);
    else if (pedalImpulse.holdsImpulseResponse())
        renderImpulseSlot (buffer, pedalImpulse, pedalDelay, p.pedalBypass ? 0.0 : fractionOfPercent (p.pedalMix),
                           p.pedalGain - 12.0f);

    if (ampEngine.hasModel.load())
        renderNamSlot (buffer, ampEngine, ampDelay, p.namBypass, ampEngine.appliedLatencySamples.load(), p.namGain,
                       100.0f);

    // The same precedence as in the pedal slot, but without a mix knob: the wet level is 1, or 0
    // when bypassed.
    if (cabEngine.hasModel.load())
        renderNamSlot (buffer, cabEngine, cabDelay, p.irBypass, cabEngine.appliedLatencySamples.load(), p.irGain,
                       100.0f);
    else if (cabImpulse.holdsImpulseResponse())
        renderImpulseSlot (buffer, cabImpulse, cabDelay, p.irBypass ? 0.0 : 1.0, p.irGain - 12.0f);

    postEq.update (p.postEqLow, p.postEqMid, p.postEqHigh);
    postEq.process (buffer);

    // Before the output gain, so that this gain acts on the dry and wet sides alike.
    mixDelay.mixInto (buffer);

    if (numChannels > 0 && numSamples > 0)
    {
        outputGain.setTarget (gainFromDecibels (p.out));

        if (outputGain.isRamping())
        {
            auto* const* data = buffer.getArrayOfWritePointers();

            for (int n = 0; n < numSamples; ++n)
            {
                const double gain = outputGain.getNextValue();

                for (int channel = 0; channel < numChannels; ++channel)
                    data[channel][n] *= gain;
            }
        }
        else if (outputGain.getTargetValue() != 1.0 && ! buffer.hasBeenCleared())
        {
            for (int channel = 0; channel < numChannels; ++channel)
                juce::FloatVectorOperations::multiply (buffer.getWritePointer (channel), outputGain.getTargetValue(),
                                                       numSamples);
        }
    }

    // After the output gain, which therefore does not touch the raw copy. The mute comes last
    // because it has to silence both sides of the cross-fade.
    powerDelay.mixInto (buffer);
    applyMuteRamp (buffer);
}

// The bypassed rig's meter, showing the signal before any gain. A buffer marked as cleared is not
// scanned, and a block without channels is published as one silent channel.
void Processor::meterRawInput (const juce::AudioBuffer<double>& buffer) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    const bool silent = buffer.hasBeenCleared() || numSamples <= 0;
    const auto peakOf = [&] (int channel) {
        return silent ? 0.0f : juce::jlimit (0.0f, 10.0f, static_cast<float> (buffer.getMagnitude (channel, 0, numSamples)));
    };

    const int count = numChannels > 0 ? std::min (2, numChannels) : 1;
    const float peak0 = numChannels > 0 ? peakOf (0) : 0.0f;
    const float peak1 = count == 2 ? peakOf (1) : 0.0f;
    inputMeter.publish (peak0, peak1, count);
}

void Processor::applyMuteRamp (juce::AudioBuffer<double>& buffer) noexcept
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    if (numChannels <= 0 || numSamples <= 0)
        return;

    // The mute flag is read once per block, so a switch takes effect at the start of the next
    // block and then fades over the ramp's 20 ms.
    muteGain.setTarget (outputMuted.load() ? 0.0 : 1.0);

    if (! muteGain.isRamping())
    {
        // Settled: unity leaves the block alone, silence clears it.
        if (muteGain.getTargetValue() == 0.0 && ! buffer.hasBeenCleared())
            buffer.clear();
        else if (muteGain.getTargetValue() != 1.0 && muteGain.getTargetValue() != 0.0)
            buffer.applyGain (muteGain.getTargetValue());

        return;
    }

    auto* const* data = buffer.getArrayOfWritePointers();

    // Samples form the outer loop because the ramp advances once per sample; all channels must
    // share that step.
    for (int n = 0; n < numSamples; ++n)
    {
        const double gain = muteGain.getNextValue();

        for (int channel = 0; channel < numChannels; ++channel)
            data[channel][n] *= gain;
    }
}

// The response is rendered straight into the buffer and blended with the delay's dry copy. At a
// wet level of 0 the convolution is skipped, but the buffer is still delayed by the impulse
// latency, so the bypass keeps its timing.
void Processor::renderImpulseSlot (juce::AudioBuffer<double>& buffer, CabImpulseProcessor& impulse,
                                   LatencyAlignmentDelay& delay, double wet, float gainDb) noexcept
{
    delay.beginBlock (buffer, impulseLatency (impulse), false, wet);

    if (delay.isWetAudible())
    {
        impulse.process (buffer, gainDb);
        delay.mixInto (buffer);
    }
    else if (delay.isValidForBlock())
    {
        delay.processDelay (buffer, false);
    }
}

void Processor::renderNamSlot (juce::AudioBuffer<double>& buffer, Engine& engine, LatencyAlignmentDelay& delay,
                               bool bypassed, int latencySamples, float gainDb, float mixPercent) noexcept
{
    // The mix knob is not used for this wet level; it goes to runEngine. This delay handles the
    // bypass fade alone.
    delay.beginBlock (buffer, latencySamples, true, bypassed ? 0.0 : 1.0);

    // A fully bypassed slot does not run its engine but still costs its latency.
    if (! delay.isWetAudible())
    {
        if (delay.isValidForBlock())
            delay.processDelay (buffer, false);

        return;
    }

    const int numSamples = buffer.getNumSamples();

    // Nothing to render, or more samples than slotBuffer holds: the buffer stays as it is.
    if (buffer.getNumChannels() < 1 || numSamples < 1 || numSamples > slotBuffer.getNumSamples())
        return;

    // A view onto the prepared memory, cut to this block's length, so that nothing is allocated on
    // the audio thread.
    juce::AudioBuffer<double> slotView (slotBuffer.getArrayOfWritePointers(), 2, numSamples);

    if (buffer.hasBeenCleared())
    {
        slotView.clear();
    }
    else
    {
        // Channel 0 into both channels, in one pass.
        const double* source = buffer.getReadPointer (0);
        double* left = slotView.getWritePointer (0);
        double* right = slotView.getWritePointer (1);

        for (int n = 0; n < numSamples; ++n)
        {
            left[n] = source[n];
            right[n] = source[n];
        }
    }

    {
        // Decaying tails can reach denormal numbers, which many processors handle very slowly;
        // they are flushed to zero while the engine runs.
        const juce::ScopedNoDenormals noDenormals;
        runEngine (engine, slotView, fractionOfPercent (mixPercent), gainFromDecibels (gainDb));
    }

    // Only channel 0 of the slot's result goes back into the buffer. A result marked as cleared is
    // written as zeros, unless the buffer is already marked as well.
    if (slotView.hasBeenCleared())
    {
        if (! buffer.hasBeenCleared())
            juce::FloatVectorOperations::clear (buffer.getWritePointer (0), numSamples);
    }
    else
    {
        buffer.copyFrom (0, 0, slotView, 0, 0, numSamples);
    }

    delay.mixInto (buffer);
}

// The engine's part of a slot: the two channels are the dry signal, the model replaces
// them with its output, the dry signal is delayed by the slot's applied latency, and the
// result is (1 - m) x delayed dry + m x g x model, with m and g on the engine's ramps.
void Processor::runEngine (Engine& engine, juce::AudioBuffer<double>& slotView, double mix, double gain) noexcept
{
    const int numSamples = slotView.getNumSamples();
    // Channels 2 and 3 of the scratch buffer hold the dry signal, hence the demand for four
    // channels. If it is too small, the slot's input comes out unprocessed.
    auto& work = engine.quadScratch;

    if (work.getNumChannels() < 4 || work.getNumSamples() < numSamples)
        return;

    juce::AudioProcessLoadMeasurer::ScopedTimer timer (engine.loadMeasurer, numSamples);

    double* dryChannels[2] = { work.getWritePointer (2), work.getWritePointer (3) };
    juce::AudioBuffer<double> dry (dryChannels, 2, numSamples);
    // Read before the engine runs, since process overwrites the view and may change its cleared
    // mark.
    const bool inputSilent = slotView.hasBeenCleared();

    if (inputSilent)
    {
        for (auto* dryChannel : dryChannels)
            juce::FloatVectorOperations::clear (dryChannel, numSamples);
    }
    else
    {
        const double* left = slotView.getReadPointer (0);
        const double* right = slotView.getReadPointer (1);

        for (int n = 0; n < numSamples; ++n)
        {
            dryChannels[0][n] = left[n];
            dryChannels[1][n] = right[n];
        }
    }

    engine.audioObject.process (slotView, noMidi);
    // The dry delay runs even when the slot is fully wet, so its history is already filled when
    // the mix is turned down.
    engine.processLatencyDelay (dry);

    engine.mixRamp.setTargetValue (mix);
    engine.gainRamp.setTargetValue (gain);

    // Fully wet at unity needs no per-sample work.
    if (! engine.mixRamp.isSmoothing() && ! engine.gainRamp.isSmoothing() && mix >= 1.0 && gain == 1.0)
        return;

    // Must be read before the write pointers are fetched, because fetching them removes the
    // buffer's cleared mark.
    const bool wetSilent = slotView.hasBeenCleared();
    auto* const* wet = slotView.getArrayOfWritePointers();

    for (int n = 0; n < numSamples; ++n)
    {
        const double m = engine.mixRamp.getNextValue();
        const double g = engine.gainRamp.getNextValue();

        for (int channel = 0; channel < 2; ++channel)
        {
            const double modelOutput = wetSilent ? 0.0 : wet[channel][n];
            // The gain acts on the model's side only. With m = 0.25, g = 2, a dry sample of 0.4
            // and a model output of 0.2, the result is 0.3 + 0.1 = 0.4.
            wet[channel][n] = (1.0 - m) * dryChannels[channel][n] + m * g * modelOutput;
        }
    }
}

// Copies values only and leaves the engines' compensation alone; syncParametersFromState adds that
// step. A parameter without a raw pointer keeps its cached value. Relaxed loads are enough, as no
// value is used to announce another.
void Processor::readParameterCache() noexcept
{
    for (int index = 0; index < RigParameterCache::numParameters; ++index)
        if (auto* raw = rawParameters[(size_t) index])
            cache.storeAt (index, raw->load (std::memory_order_relaxed));
}

} // namespace Karvo::Pelorin
