// BIOS video services (int 10h) for the text modes, over the text video model.
#pragma once

#include "pc/bios/firmware_handler.h"
#include "pc/devices/text_video.h"
#include "pc/machine.h"

namespace pc {

class BiosVideo final : public Component {
 public:
  BiosVideo(Machine& machine, TextVideo& video);
  FarPtr handler() const { return int10_.address(); }

 private:
  void onService(Registers& regs);
  void writeCharacters(Registers& regs, bool withAttribute);
  void fontInformation(Registers& regs);
  void egaInformation(Registers& regs);
  void displayCombination(Registers& regs);

  Machine& machine_;
  TextVideo& video_;
  FirmwareHandler int10_;
};

}  // namespace pc
