// Choice of the audio destination from the machine's settings.
#include "host/audio/audio_connection.h"

#include <algorithm>

#include "pc/sound/sound_timeline.h"

namespace host {

std::unique_ptr<AudioConnection> AudioConnection::connect(pc::Machine& machine, std::string* error) {
  pc::SoundOutput* output = machine.find<pc::SoundOutput>();
  std::unique_ptr<AudioConnection> connection(new AudioConnection(machine, output));
  if (!output) return connection;
  const std::string& sound = machine.settings().sound;
  const bool realtime = machine.settings().clock == pc::ClockMode::realtime;

  if (sound.rfind("wav:", 0) == 0) {
    connection->wav_ = WavWriter::create(sound.substr(4), machine.settings().wavRateHz, error);
    if (connection->wav_) {
      connection->destination_ = Destination::wav;
      // A file takes the frames as they come: they are rendered beside the machine.
      output->setRenderAside(true);
      output->attach(connection->wav_.get());
    }
  } else if (sound == "auto" && realtime) {
    // Unpaced runs would only fill the device's queue faster than it can play: they stay silent.
    connection->device_ = SdlAudioSink::open(nullptr);
    if (connection->device_) {
      connection->destination_ = Destination::device;
      output->attach(connection->device_.get());
    } else {
      connection->deviceMissing_ = true;
    }
  }
  return connection;
}

AudioConnection::~AudioConnection() {
  if (!output_) return;
  // The device stops at once: the program has ended (usually on a key), and what is still
  // queued is the tail it was leaving behind.
  if (device_) switchedOff();
  if (destination_ == Destination::wav) output_->flush();
  if (wav_) {
    if (auto* timeline = machine_.find<pc::SoundTimeline>()) wav_->truncate(output_->framesBefore(timeline->soundEnd()) + 1);
  }
  output_->attach(nullptr);
  if (wav_) wav_->close();
}

std::string AudioConnection::destinationText() const {
  switch (destination_) {
    case Destination::device: return "sound device";
    case Destination::wav: return machine_.settings().sound.substr(4);
    case Destination::nowhere: return "nowhere";
  }
  return {};
}

void AudioConnection::switchedOff() {
  if (device_) {
    device_->setPacing(false);
    device_->silence();
  }
}

}  // namespace host
