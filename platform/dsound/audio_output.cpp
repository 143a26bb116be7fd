/*
 * Keeps at most one audio output open and shares it. AcquireAudioOutput returns the live output,
 * or opens the headless or SDL backend at kAudioOutputRate, and holds it only through a weak
 * pointer, so the output closes when its last owner lets go. The Platform queries look it up with
 * CurrentAudioOutput, never open one, and report 0 or nothing while none is open. Most of them
 * work through AudioOutputLock, so a headless output renders up to the clock first.
 */
#include "dsound/audio_output.h"

#include <atomic>

#include "platform/backend.h"
#include "platform/dsound.h"

namespace {

std::mutex g_outputMutex;
// Never destroyed: a caller may still reach it while the process exits.
std::weak_ptr<AudioOutput>& g_output = *new std::weak_ptr<AudioOutput>;
std::atomic<bool> g_deviceAvailable{true};

}  // namespace

std::shared_ptr<AudioOutput> AcquireAudioOutput() {
    std::lock_guard lock(g_outputMutex);
    if (auto open = g_output.lock()) return open;
    // Clearing the flag blocks only new opens; an output already open stays in use.
    if (!g_deviceAvailable) return nullptr;
    std::shared_ptr<AudioOutput> output =
        PlatformIsHeadless() ? OpenHeadlessAudioOutput(kAudioOutputRate) : OpenSdlAudioOutput(kAudioOutputRate);
    g_output = output;
    return output;
}

std::shared_ptr<AudioOutput> CurrentAudioOutput() {
    std::lock_guard lock(g_outputMutex);
    return g_output.lock();
}

void PlatformSetAudioDeviceAvailable(bool available) { g_deviceAvailable = available; }

bool PlatformAudioOutputOpen() { return CurrentAudioOutput() != nullptr; }

int PlatformAudioOutputRate() {
    auto output = CurrentAudioOutput();
    if (!output) return 0;
    std::lock_guard lock(output->Mixer().Mutex());
    return output->Mixer().DeviceRate();
}

std::uint64_t PlatformAudioFramesRendered() {
    auto output = CurrentAudioOutput();
    if (!output) return 0;
    AudioOutputLock lock(*output);
    return output->FramesRendered();
}

void PlatformStartAudioCapture() {
    auto output = CurrentAudioOutput();
    if (!output) return;
    AudioOutputLock lock(*output);
    output->SetCapturing(true);
}

void PlatformStopAudioCapture() {
    auto output = CurrentAudioOutput();
    if (!output) return;
    AudioOutputLock lock(*output);
    output->SetCapturing(false);
}

std::vector<std::int16_t> PlatformAudioCapture() {
    auto output = CurrentAudioOutput();
    if (!output) return {};
    AudioOutputLock lock(*output);
    return output->Capture();
}
