// Mouse input as the host layer hands it to the machine's mouse driver: where the mouse is (a
// 0-based screen cell) and which buttons are held down.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace host {

// Button bits, as the driver counts them.
namespace mouseButton {
inline constexpr std::uint8_t kLeft = 0x01;
inline constexpr std::uint8_t kRight = 0x02;
inline constexpr std::uint8_t kMiddle = 0x04;
}  // namespace mouseButton

using MouseSender = std::function<void(int column, int row, std::uint8_t buttons)>;

// One mouse step of a key script: the mouse goes to the cell and a button goes down or up.
struct MouseStep {
  enum class Action { move, press, release };
  Action action = Action::move;
  int column = 0;  // 0-based
  int row = 0;
  std::uint8_t button = mouseButton::kLeft;
  friend bool operator==(const MouseStep&, const MouseStep&) = default;
};

}  // namespace host
