// SDL2 queue-based playback with back-pressure.
#include "host/audio/sdl_audio_sink.h"

#include <SDL.h>

namespace host {

namespace {
constexpr std::uint32_t kBytesPerFrame = 4;
}

std::unique_ptr<SdlAudioSink> SdlAudioSink::open(std::string* error) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (error) *error = SDL_GetError();
    return nullptr;
  }
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(kRateHz);
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = kDeviceBufferFrames;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device == 0) {
    if (error) *error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  return std::unique_ptr<SdlAudioSink>(new SdlAudioSink(device, static_cast<std::uint32_t>(have.freq)));
}

SdlAudioSink::~SdlAudioSink() {
  SDL_CloseAudioDevice(device_);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::uint32_t SdlAudioSink::queuedFrames() const { return SDL_GetQueuedAudioSize(device_) / kBytesPerFrame; }

void SdlAudioSink::write(std::span<const pc::StereoFrame> frames) {
  if (frames.empty()) return;
  SDL_QueueAudio(device_, frames.data(), static_cast<Uint32>(frames.size() * kBytesPerFrame));
  const std::uint32_t limit = rate_ * kQueueLimitMs / 1000;
  if (!started_ && queuedFrames() >= limit / 2) {
    // Start once half the margin is queued, so the device does not run dry straight away.
    SDL_PauseAudioDevice(device_, 0);
    started_ = true;
  }
  if (!pacing_ || !started_) return;
  while (queuedFrames() > limit) SDL_Delay(1);
}

void SdlAudioSink::silence() {
  SDL_PauseAudioDevice(device_, 1);
  SDL_ClearQueuedAudio(device_);
}

}  // namespace host
