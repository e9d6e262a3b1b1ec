// The panel's drawing and key loop.
#include "pellorin/popup_panel.h"

#include "console/number_text.h"
#include "pc/bios_calls.h"
#include "pc/console/console.h"

namespace pellorin {

namespace {
constexpr std::uint32_t kWindowColours = 0x4F4F4F07;  // title, frame and text white on red; shadow 7
constexpr int kWindowStyle = 7;
constexpr int kCentredOnTop = 2;
constexpr int kInsideWidth = 13;
constexpr int kInsideHeight = 7;
constexpr char kBar = '\xB3';
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kShiftTab = 15;  // the second code of Shift-Tab
constexpr std::uint8_t kEsc = 27;
constexpr std::uint8_t kLevelDown = 0xE1;  // minus 31, modulo 256

// The chip keeps only the top bits, so the panel shows level >> 5, from 0 to 7, padded to three
// digits; 0xE0 shows as 7.
std::string levelText(std::uint8_t level) { return console::zeroPadded(level >> 5, 3); }
}  // namespace

void PopUpPanel::run() {
  editColumn_ = kLeftColumn;
  editRow_ = 1;
  // Without a console object on the machine, keys come from the BIOS and the window is not
  // cleared.
  pc::Console* programConsole = machine_.find<pc::Console>();
  windows_.setColours(kWindowColours, 0);
  windows_.openWindow(1, 1, kInsideWidth, kInsideHeight, "Qorvix", console::kDoubleLineFrame, kCentredOnTop, kWindowStyle,
                      true);
  if (programConsole) {
    programConsole->setTextAttribute(windows_.textColour());
    programConsole->clearScreen();
  }
  for (;;) {
    draw();
    if (programConsole) programConsole->gotoXY(editColumn_, editRow_);
    // Keys as the console library reads them: an extended key is 0, then its second code.
    std::uint8_t character = programConsole ? programConsole->readKey() : static_cast<std::uint8_t>(pc::bios::readKey(machine_));
    if (character == kEsc) break;
    act(character);
  }
  windows_.closeWindow();
}

void PopUpPanel::draw() {
  for (std::uint8_t channel = 0; channel < MixerLevels::kChannelCount; ++channel) {
    int row = channel + 1;
    std::string label(MixerLevels::kLabels[channel]);
    windows_.writeInWindow(1, row, label + kBar, windows_.textColour());
    std::uint8_t left = 0;
    std::uint8_t right = 0;
    // Both values stay 0 for the speaker row, and also when there is no mixer.
    levels_.getLevels(channel, left, right);
    // The row holds a 7-character label from column 1, a bar at 8, the left value at 9 to 11, a
    // bar at 12 and the right value from 13, where kLeftColumn and kRightColumn put the cursor.
    windows_.writeInWindow(kLeftColumn, row, levelText(left) + kBar + levelText(right), windows_.textColour());
  }
}

void PopUpPanel::act(std::uint8_t character) {
  switch (character) {
    case kTab:
      if (editColumn_ == kLeftColumn) {
        editColumn_ = kRightColumn;
      } else {
        editColumn_ = kLeftColumn;
        // Tab moves from the left value to the right one on the same row, then to the left value
        // of the next row, wrapping from row 7 to row 1.
        editRow_ = editRow_ == MixerLevels::kChannelCount ? 1 : editRow_ + 1;
      }
      return;
    case kShiftTab:
      if (editColumn_ == kRightColumn) {
        editColumn_ = kLeftColumn;
      } else {
        editColumn_ = kRightColumn;
        // Shift-Tab walks the same fourteen positions backwards.
        editRow_ = editRow_ == 1 ? MixerLevels::kChannelCount : editRow_ - 1;
      }
      return;
    case '+':
      changeValueUnderCursor(kLevelStep);
      return;
    case '-':
      // Adding 0xE1 in 8 bits subtracts 31: 0xA0 + 0xE1 = 0x181, kept as 0x81.
      changeValueUnderCursor(kLevelDown);
      return;
    case ' ': {
      auto channel = static_cast<std::uint8_t>(editRow_ - 1);
      std::uint8_t left = 0;
      std::uint8_t right = 0;
      levels_.getLevels(channel, left, right);
      // The space bar raises both sides of the row by one step at once.
      levels_.setLevels(channel, static_cast<std::uint8_t>(left + kLevelStep), static_cast<std::uint8_t>(right + kLevelStep));
      return;
    }
    default:
      return;
  }
}

void PopUpPanel::changeValueUnderCursor(std::uint8_t delta) {
  auto channel = static_cast<std::uint8_t>(editRow_ - 1);
  std::uint8_t left = 0;
  std::uint8_t right = 0;
  levels_.getLevels(channel, left, right);
  // Both sides are read and both written back, so the side not being edited keeps its value; on a
  // stereo row 0x80 + 31 = 0x9F, of which setLevels keeps 0x90.
  if (editColumn_ == kLeftColumn) left = static_cast<std::uint8_t>(left + delta);
  else right = static_cast<std::uint8_t>(right + delta);
  levels_.setLevels(channel, left, right);
}

}  // namespace pellorin
