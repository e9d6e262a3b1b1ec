// The player's process-wide settings that the module model and the readers read. The program
// owns one object and hands it to the loader and the model; options change it between files.
#pragma once

namespace brellix {

struct PlayerSettings {
  // Doubles 4-channel modules onto the opposite side (-m).
  bool monoMode = false;
  // Copies only channels 1 and 2 across (-s); cleared by the loader when monoMode is also set.
  bool spatialMode = false;
  // Restarts the song at its end even without a restart position.
  bool repeatSong = false;
  // Averages samples down to half length after loading.
  bool halveLongSamples = true;
};

}  // namespace brellix
