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
  // Renders what is left and detaches. A WAV file is completed and ends where the sound ended
  // (SoundTimeline::soundEnd): the wait for a key after the music (the unattended Esc comes
  // after two seconds of silence) and the click of switching off are not part of the recording.
  ~AudioConnection();
  AudioConnection(const AudioConnection&) = delete;
  AudioConnection& operator=(const AudioConnection&) = delete;

  Destination destination() const { return destination_; }
  // Where the sound goes, in words: "sound device", the WAV file's name, or "nowhere".
  std::string destinationText() const;
  // The sound device was wanted and none opened: the machine plays, but nobody hears it.
  bool deviceMissing() const { return deviceMissing_; }
  // In the `realtime` clock with a sound device, the device's demand paces the machine and no
  // other pacing is needed.
  bool pacesMachine() const { return destination_ == Destination::device; }
  // The machine is being switched off: queued sound is dropped so it stops at once.
  void switchedOff();

 private:
  AudioConnection(pc::Machine& machine, pc::SoundOutput* output) : machine_(machine), output_(output) {}

  pc::Machine& machine_;
  pc::SoundOutput* output_;
  Destination destination_ = Destination::nowhere;
  bool deviceMissing_ = false;
  std::unique_ptr<SdlAudioSink> device_;
  std::unique_ptr<WavWriter> wav_;
};

}  // namespace host
