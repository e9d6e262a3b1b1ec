// The standard PC's parts, in the order they depend on each other.
#include "pc/standard_pc.h"

#include <memory>

#include "pc/bios/bios_disk.h"
#include "pc/bios/bios_keyboard.h"
#include "pc/bios/bios_system.h"
#include "pc/bios/bios_timer.h"
#include "pc/bios/bios_video.h"
#include "pc/console/console.h"
#include "pc/devices/keyboard_controller.h"
#include "pc/devices/pic.h"
#include "pc/devices/pit.h"
#include "pc/devices/sound/sound_hardware.h"
#include "pc/devices/text_video.h"
#include "pc/machine.h"
#include "pc/mouse/mouse_driver.h"

namespace pc {

void installStandardPc(Machine& machine) {
  // The PIC comes first because the PIT and the keyboard controller take it as a constructor
  // argument.
  Pic& pic = machine.add(std::make_unique<Pic>(machine));
  Pit& pit = machine.add(std::make_unique<Pit>(machine, pic));
  machine.add(std::make_unique<KeyboardController>(machine, pic));
  machine.add(std::make_unique<BiosSystem>(machine));
  machine.add(std::make_unique<BiosTimer>(machine));
  machine.add(std::make_unique<BiosKeyboard>(machine));
  machine.add(std::make_unique<BiosDisk>(machine));
  // TextVideo must exist before BiosVideo and Console, which both take it.
  TextVideo& video = machine.add(std::make_unique<TextVideo>(machine));
  machine.add(std::make_unique<BiosVideo>(machine, video));
  machine.add(std::make_unique<Console>(machine, video));
  // The sound hardware comes after the PIC and PIT, because it takes both of them.
  installSoundHardware(machine, pic, pit);
  // The mouse is installed last, after every part listed above.
  installMouse(machine);
}

}  // namespace pc
