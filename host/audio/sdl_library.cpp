// dlopen of SDL2 and lookup of the few functions the sound device needs.
#include "host/audio/sdl_library.h"

#include <dlfcn.h>

namespace host {

namespace {

// ALSA prints its own complaints ("ALSA lib ...") on stderr when SDL probes a machine without a
// sound card; they would scribble over the full-screen view. Its error handler is set to one
// that says nothing before SDL touches ALSA.
extern "C" void quietAlsaError(const char*, int, const char*, int, const char*, ...) {}

void silenceAlsa() {
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (!alsa) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(quietAlsaError);
  // Kept open: SDL opens the same library and the handler must outlive this call.
}

template <typename Function>
bool resolve(void* handle, const char* name, Function& function, std::string* error) {
  function = reinterpret_cast<Function>(dlsym(handle, name));
  if (!function && error) *error = std::string("SDL2 lacks ") + name;
  return function != nullptr;
}

SdlLibrary loadOnce(bool& ok, std::string& why) {
  SdlLibrary sdl{};
  void* handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    why = reason ? reason : "SDL2 is not installed";
    ok = false;
    return sdl;
  }
  silenceAlsa();
  ok = resolve(handle, "SDL_InitSubSystem", sdl.initSubSystem, &why) &&
       resolve(handle, "SDL_QuitSubSystem", sdl.quitSubSystem, &why) &&
       resolve(handle, "SDL_GetError", sdl.getError, &why) &&
       resolve(handle, "SDL_OpenAudioDevice", sdl.openAudioDevice, &why) &&
       resolve(handle, "SDL_CloseAudioDevice", sdl.closeAudioDevice, &why) &&
       resolve(handle, "SDL_QueueAudio", sdl.queueAudio, &why) &&
       resolve(handle, "SDL_GetQueuedAudioSize", sdl.getQueuedAudioSize, &why) &&
       resolve(handle, "SDL_ClearQueuedAudio", sdl.clearQueuedAudio, &why) &&
       resolve(handle, "SDL_PauseAudioDevice", sdl.pauseAudioDevice, &why) &&
       resolve(handle, "SDL_Delay", sdl.delay, &why);
  return sdl;
}

}  // namespace

const SdlLibrary* SdlLibrary::load(std::string* error) {
  static bool ok = false;
  static std::string why;
  static const SdlLibrary library = loadOnce(ok, why);
  if (!ok && error) *error = why;
  return ok ? &library : nullptr;
}

}  // namespace host
