// A Microsoft-compatible mouse driver for text mode (int 33h) with the mouse behind it. The
// host reports where the mouse is (a screen cell) and which buttons are down; each report
// reaches the driver through IRQ 12 as a PS/2 mouse's packet does, and the driver keeps the
// position in the text-mode pixels programs expect (8 per character cell, 640 x 200), counts
// presses and releases per button, draws its pointer into video memory and calls a program's
// event handler.
//
// Functions: 00h reset and status, 01h show and 02h hide the pointer, 03h position and
// buttons, 04h set position, 05h press and 06h release information, 07h and 08h horizontal and
// vertical range, 0Ah text pointer masks, 0Bh motion counters, 0Ch and 14h event handler, 0Fh
// mickeys per 8 pixels, 13h double-speed threshold, 1Ah and 1Bh sensitivity, 1Dh and 1Eh
// display page, 21h software reset, 24h version.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>

#include "pc/bios/firmware_handler.h"
#include "pc/devices/pic.h"
#include "pc/devices/text_video.h"
#include "pc/machine.h"
#include "pc/mouse/text_pointer.h"

namespace pc {

class MouseDriver final : public Component {
 public:
  static constexpr std::uint8_t kServiceVector = 0x33;
  static constexpr int kIrq = 12;
  static constexpr int kButtons = 3;
  // Button bits as function 03h reports them.
  static constexpr std::uint8_t kLeft = 0x01;
  static constexpr std::uint8_t kRight = 0x02;
  static constexpr std::uint8_t kMiddle = 0x04;
  static constexpr int kPixelsPerCell = 8;
  // Reports not yet taken by the driver; more are dropped (moves first merge with each other).
  static constexpr std::size_t kQueueLimit = 64;

  MouseDriver(Machine& machine, Pic& pic, TextVideo& video);
  ~MouseDriver() override;
  MouseDriver(const MouseDriver&) = delete;
  MouseDriver& operator=(const MouseDriver&) = delete;

  // --- Host side. The mouse is over the 0-based screen cell with `buttons` (kLeft, kRight,
  // kMiddle) held down.
  void report(int column, int row, std::uint8_t buttons);
  // Told true when a program resets the driver or shows the pointer (it wants the mouse) and
  // false when that program has ended.
  void setClaimListener(std::function<void(bool)> listener);
  bool claimed() const { return claimed_; }
  // The running program has ended: its pointer is taken off the screen, its event handler
  // forgotten, and the mouse is no longer claimed.
  void programEnded();

  // --- State as a program would see it.
  int x() const { return x_; }
  int y() const { return y_; }
  std::uint8_t buttons() const { return buttons_; }
  bool pointerShown() const { return hideLevel_ == 0; }
  const TextPointer& pointer() const { return pointer_; }

 private:
  struct Report {
    int x = 0;
    int y = 0;
    std::uint8_t buttons = 0;
  };
  struct ButtonRecord {
    std::uint16_t presses = 0;
    std::uint16_t releases = 0;
    std::uint16_t pressX = 0, pressY = 0;
    std::uint16_t releaseX = 0, releaseY = 0;
  };

  void onService(Registers& regs);
  void onInterrupt(Registers& regs);
  void apply(const Report& report);
  void reset();
  void claim();
  void show();
  void hide();
  void updatePointer();
  void setPosition(int x, int y);
  void buttonInfo(Registers& regs, bool releases);
  void callEventHandler(std::uint16_t events);

  Machine& machine_;
  Pic& pic_;
  TextVideo& video_;
  TextPointer pointer_;
  std::deque<Report> queue_;
  bool lineRaised_ = false;

  int x_ = 0, y_ = 0;
  int minX_ = 0, maxX_ = 0, minY_ = 0, maxY_ = 0;
  std::uint8_t buttons_ = 0;
  std::array<ButtonRecord, kButtons> records_{};
  int hideLevel_ = -1;  // 0: shown; each hide counts one down, each show one up (to 0)
  std::uint8_t page_ = 0;
  std::int32_t mickeysX_ = 0, mickeysY_ = 0;  // since function 0Bh was last called
  std::uint16_t mickeysPer8X_ = 8, mickeysPer8Y_ = 16;
  std::uint16_t sensitivityX_ = 50, sensitivityY_ = 50, doubleSpeed_ = 64;
  std::uint16_t eventMask_ = 0;
  FarPtr eventHandler_{};
  bool claimed_ = false;
  std::function<void(bool)> claimListener_;

  FirmwareHandler int33_;
  FirmwareHandler irq12_;
};

// Installs the driver when the settings ask for a mouse; otherwise vector 33h stays on the
// empty-vector stub and programs find no driver.
void installMouse(Machine& machine);

}  // namespace pc
