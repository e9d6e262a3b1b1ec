// Sends a machine's sound where its settings say (PCSIM_SOUND): "auto" plays on the host's sound
// device when one opens, otherwise nowhere; "none" plays nowhere; "wav:FILE" writes FILE.
#pragma once

#include <memory>
#include <string>

#include "host/audio/sdl_audio_sink.h"
#include "host/audio/wav_writer.h"
#include "pc/machine.h"
#include "pc/sound/sound_output.h"

namespace host {

class AudioConnection {
 public:
  enum class Destination { nowhere, device, wav };

  // Attaches to the machine's sound output (installed with the sound hardware). A WAV file
  // that cannot be created leaves the machine playing nowhere and `error` telling why.
  static std::unique_ptr<AudioConnection> connect(pc::Machine& machine, std::string* error);
  // Renders what is left and detaches; a WAV file is completed.
  ~AudioConnection();
  AudioConnection(const AudioConnection&) = delete;
  AudioConnection& operator=(const AudioConnection&) = delete;

  Destination destination() const { return destination_; }
  // In the `realtime` clock with a sound device, the device's demand paces the machine and no
  // other pacing is needed.
  bool pacesMachine() const { return destination_ == Destination::device; }
  // The machine is being switched off: queued sound is dropped so it stops at once.
  void switchedOff();

 private:
  explicit AudioConnection(pc::SoundOutput* output) : output_(output) {}

  pc::SoundOutput* output_;
  Destination destination_ = Destination::nowhere;
  std::unique_ptr<SdlAudioSink> device_;
  std::unique_ptr<WavWriter> wav_;
};

}  // namespace host
