// SDL2, loaded the first time a sound device is wanted. Runs that never open the host's sound
// device (raw files, WAV captures, tests, the fast clock) do not pay for loading SDL and the
// forty-odd libraries behind it at every start.
#pragma once

#include <SDL.h>

#include <string>

namespace host {

struct SdlLibrary {
  decltype(&SDL_InitSubSystem) initSubSystem;
  decltype(&SDL_QuitSubSystem) quitSubSystem;
  decltype(&SDL_GetError) getError;
  decltype(&SDL_OpenAudioDevice) openAudioDevice;
  decltype(&SDL_CloseAudioDevice) closeAudioDevice;
  decltype(&SDL_QueueAudio) queueAudio;
  decltype(&SDL_GetQueuedAudioSize) getQueuedAudioSize;
  decltype(&SDL_ClearQueuedAudio) clearQueuedAudio;
  decltype(&SDL_PauseAudioDevice) pauseAudioDevice;
  decltype(&SDL_Delay) delay;

  // The library, loaded once and kept for the life of the process; null (with `error` set)
  // when SDL2 is not installed or lacks one of these functions.
  static const SdlLibrary* load(std::string* error);
};

}  // namespace host
