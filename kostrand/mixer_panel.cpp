// Layout, redraw, mouse and key handling of the mixer panel.
#include "kostrand/mixer_panel.h"

#include <cctype>
#include <string>
#include <string_view>

#include "console/frame_sets.h"
#include "console/number_text.h"
#include "pc/bios_calls.h"
#include "pc/machine.h"

namespace kostrand {

namespace {

constexpr const char* kTitle = " SoundBlaster Pro Mixer Control ";
// Four-character labels indexed by channel minus 1. Each one fills columns barColumn(channel) to
// barColumn(channel)+3.
constexpr const char* kLabels[MixerPanel::kChannels] = {"Mast", "Voic", " FM ", " CD ", "Micr", "Line"};
// Indexed by ChannelMode's value (left 0, right 1, both 2). All three texts are six characters
// long, so a shorter word fully overwrites a longer one.
constexpr const char* kModeTexts[] = {"left  ", "right ", "middle"};

// Attributes.
constexpr std::uint8_t kWindowColour = 127;
constexpr std::uint8_t kShadowColour = 7;
constexpr std::uint8_t kButtonColour = 79;
constexpr std::uint8_t kButtonShadowColour = 0;
constexpr std::uint8_t kSelectedLabel = 78;
constexpr std::uint8_t kLabel = 127;
constexpr std::uint8_t kScaleText = 126;
constexpr std::uint8_t kStatusText = 116;
// Channel 1 draws its bars with attribute 26, channel 6 with 31.
constexpr std::uint8_t kFirstBarColour = 25;  // plus the channel number

// Screen rows and columns.
constexpr int kLabelRow = 10;
constexpr int kBarBottomRow = 18;
// Cells climb from row 18 up to row 12. A value of 0-14 halved fills 0 to 7 of them.
constexpr int kBarCells = 7;
constexpr int kValueRow = 20;
constexpr int kSwitchColumn = 63;
constexpr int kInputFilterRow = 12;
constexpr int kOutputFilterRow = 13;
constexpr int kStereoRow = 14;
constexpr int kModeColumn = 9;
constexpr int kModeRow = 22;
constexpr int kButtonFirstColumn = 64;
// Columns 64-71 on row 18 take clicks as the OK button.
constexpr int kButtonLastColumn = 71;
constexpr int kButtonRow = 18;
// A click on the selected channel on rows 12-14 raises its level and on rows 16-18 lowers it; row
// 15 does neither.
constexpr int kUpperBarFirstRow = 12;
constexpr int kUpperBarLastRow = 14;
constexpr int kLowerBarFirstRow = 16;
constexpr int kLowerBarLastRow = 18;

constexpr std::string_view kFilledCell = "\xDB";  // full block
constexpr std::string_view kSwitchOn = "\xFE";    // small square
constexpr std::string_view kEmptyCell = " ";

// Key codes: scan code x 256 + character.
constexpr std::uint16_t kEsc = 0x011B;
// Extended keys carry character 0, so only the scan code in the high byte tells them apart.
constexpr std::uint16_t kLeftArrow = 0x4B00;
constexpr std::uint16_t kRightArrow = 0x4D00;
constexpr std::uint16_t kUpArrow = 0x4800;
constexpr std::uint16_t kDownArrow = 0x5000;
// F, G and S with their scan codes, as pollMouse hands them on for clicks on the switches.
constexpr std::uint16_t kKeyF = 0x2146;
constexpr std::uint16_t kKeyG = 0x2247;
constexpr std::uint16_t kKeyS = 0x1F53;

// Where the panel puts the pointer at start, in pixels.
constexpr std::uint16_t kPointerStartX = 6;
// At 8 pixels per cell, (6, 9) lands in text column 1, row 2.
constexpr std::uint16_t kPointerStartY = 9;

}  // namespace

MixerPanel::MixerPanel(pc::Machine& machine, mixerchip::MixerChip& mixer)
    : machine_(machine), mixer_(mixer), windows_(machine), mouse_(machine) {}

void MixerPanel::run() {
  open();
  // Each pass polls without waiting, so this loop spins until a pass returns false after Esc.
  while (pass()) {
  }
  close();
}

void MixerPanel::open() {
  windows_.openClearedWindow(5, 8, 76, 23, kTitle, console::kDoubleLineFrame, 2, 3, true, kWindowColour, kWindowColour,
                             kWindowColour, kShadowColour);
  windows_.setButtonColours(kButtonColour, kButtonShadowColour);
  windows_.pushButton(59, 10, " [OK] ");
  // The scale line at column 13 covers rows 11-18, between max on row 11 and min on row 19.
  for (int row = 11; row <= 18; ++row) windows_.writeAt(13, row, "_", kWindowColour);
  windows_.writeAt(9, 11, "max", kScaleText);
  windows_.writeAt(9, 19, "min", kScaleText);
  windows_.writeAt(62, kInputFilterRow, "[ ] FilterIN", kScaleText);
  windows_.writeAt(62, kOutputFilterRow, "[ ] FilterOUT", kScaleText);
  windows_.writeAt(62, kStereoRow, "[ ] Stereo", kScaleText);
  windows_.writeAt(62, 22, "       v2.6", kStatusText);
  // The pointer is placed and shown only when a driver is present and enabled.
  if (mouse_.present()) {
    mouse_.putPointer(kPointerStartX, kPointerStartY);
    mouse_.show();
  }
}

void MixerPanel::close() {
  mouse_.hide();
  windows_.closeWindow();
}

std::uint8_t MixerPanel::modeFlags() const {
  // Any mode other than left or right maps to both channels.
  switch (mode_) {
    case ChannelMode::left: return mixerchip::kLeftChannel;
    case ChannelMode::right: return mixerchip::kRightChannel;
    default: return mixerchip::kBothChannels;
  }
}

void MixerPanel::drawChannels() {
  // A channel number plus a channel flag forms the chip selector, so channels run 1-6 here.
  for (int channel = 1; channel <= kChannels; ++channel) {
    const int x = barColumn(channel);
    windows_.writeAt(x, kLabelRow, kLabels[channel - 1], channel == selected_ ? kSelectedLabel : kLabel);
    // The chip reads odd levels 1-15 back, so these run 0, 2, ..., 14 (8-bit arithmetic).
    const auto left = static_cast<std::uint8_t>(mixer_.get(static_cast<std::uint8_t>(channel + mixerchip::kLeftChannel)) - 1);
    const auto right = static_cast<std::uint8_t>(mixer_.get(static_cast<std::uint8_t>(channel + mixerchip::kRightChannel)) - 1);
    // Channel 1 shows its left value at column 15 and its right at 19.
    windows_.writeAt(x - 1, kValueRow, console::zeroPadded(left, 2), kScaleText);
    windows_.writeAt(x + 3, kValueRow, console::zeroPadded(right, 2), kScaleText);
    const auto barColour = static_cast<std::uint8_t>(kFirstBarColour + channel);
    for (int i = 0; i < kBarCells; ++i) {
      // For a left value of 8, cells i = 0 to 3 (rows 18 to 15) are filled and rows 14 to 12 are
      // blanked.
      windows_.writeAt(x, kBarBottomRow - i, i < (left >> 1) ? kFilledCell : kEmptyCell, barColour);
      windows_.writeAt(x + 3, kBarBottomRow - i, i < (right >> 1) ? kFilledCell : kEmptyCell, barColour);
    }
  }
}

MixerPanel::Switches MixerPanel::drawSwitches() {
  // The raw values read this pass are returned, so a toggle flips exactly the state just drawn.
  Switches s;
  s.inputFilter = mixer_.get(mixerchip::kInputFilter);
  s.outputFilter = mixer_.get(mixerchip::kOutputFilter);
  s.stereo = mixer_.get(mixerchip::kStereoSwitch);
  // Any nonzero reading counts as on.
  auto mark = [](std::uint16_t on) { return on ? kSwitchOn : kEmptyCell; };
  windows_.writeAt(kSwitchColumn, kInputFilterRow, mark(s.inputFilter), kStatusText);
  windows_.writeAt(kSwitchColumn, kOutputFilterRow, mark(s.outputFilter), kStatusText);
  windows_.writeAt(kSwitchColumn, kStereoRow, mark(s.stereo), kStatusText);
  return s;
}

std::uint16_t MixerPanel::pollMouse() {
  std::uint16_t key = 0;
  // A right release means Esc unless a left click on a target replaces the key below.
  if (mouse_.released(MouseButton::right)) key = kEsc;
  if (mouse_.released(MouseButton::left)) {
    int c = 0, r = 0;
    mouse_.position(c, r);
    // The bar hit test uses the channel selected before this pass's hover update further down.
    const int x = barColumn(selected_);
    if (c == kSwitchColumn && r == kInputFilterRow) key = kKeyF;
    else if (c == kSwitchColumn && r == kOutputFilterRow) key = kKeyG;
    else if (c == kSwitchColumn && r == kStereoRow) key = kKeyS;
    else if (c >= kButtonFirstColumn && c <= kButtonLastColumn && r == kButtonRow) key = kEsc;
    else if (c >= x && c <= x + 3 && r >= kUpperBarFirstRow && r <= kUpperBarLastRow) key = kUpArrow;
    else if (c >= x && c <= x + 3 && r >= kLowerBarFirstRow && r <= kLowerBarLastRow) key = kDownArrow;
    // A click on a channel's columns also picks the halves: its left bar, its right bar, or
    // the two columns between them for both.
    for (int channel = 1; channel <= kChannels; ++channel) {
      const int bar = barColumn(channel);
      // The row is not checked here, so a left click on a channel's columns changes the mode on
      // any screen row.
      if (c == bar) mode_ = ChannelMode::left;
      else if (c == bar + 3) mode_ = ChannelMode::right;
      else if (c == bar + 1 || c == bar + 2) mode_ = ChannelMode::both;
    }
  }
  // Hovering over a channel's label or bars selects it.
  int c = 0, r = 0;
  mouse_.position(c, r);
  // Row 10 and rows 12-18 count; row 11 and the value row 20 do not.
  if (r == kLabelRow || (r >= kUpperBarFirstRow && r <= kBarBottomRow))
    for (int channel = 1; channel <= kChannels; ++channel)
      if (c >= barColumn(channel) && c <= barColumn(channel) + 3) selected_ = channel;
  return key;
}

// Writes 1 when this pass read 0 and 0 otherwise.
void MixerPanel::toggle(std::uint8_t operation, std::uint16_t readThisPass) { mixer_.set(operation, readThisPass != 0 ? 0 : 1); }

void MixerPanel::handleKey(std::uint16_t key, const Switches& switches) {
  // The mode's flags are added to the channel number to form the chip selector.
  const auto selector = static_cast<std::uint8_t>(selected_ + modeFlags());
  switch (key) {
    case kLeftArrow:
      // Arrows wrap: left from channel 1 goes to 6, and right from 6 goes to 1.
      selected_ = selected_ == 1 ? kChannels : selected_ - 1;
      return;
    case kRightArrow:
      selected_ = selected_ == kChannels ? 1 : selected_ + 1;
      return;
    case kUpArrow:
      // Writes the low byte read back plus 2, cut to 8 bits.
      mixer_.set(selector, static_cast<std::uint8_t>((mixer_.get(selector) & 0xFF) + 2));
      return;
    case kDownArrow:
      // Writes the low byte read back minus 3, cut to 8 bits, so a small value wraps around.
      mixer_.set(selector, static_cast<std::uint8_t>((mixer_.get(selector) & 0xFF) - 3));
      return;
    default:
      break;
  }
  // Remaining keys match on their character byte regardless of case, so f and F both toggle the
  // input filter. Esc's byte 0x1B matches nothing here and ends the loop only through pass().
  switch (std::toupper(key & 0xFF)) {
    case 'F': toggle(mixerchip::kInputFilter, switches.inputFilter); return;
    case 'G': toggle(mixerchip::kOutputFilter, switches.outputFilter); return;
    case 'S': toggle(mixerchip::kStereoSwitch, switches.stereo); return;
    case 'L': mode_ = ChannelMode::left; return;
    case 'R': mode_ = ChannelMode::right; return;
    case 'M': mode_ = ChannelMode::both; return;
    default: return;
  }
}

bool MixerPanel::pass() {
  drawChannels();
  const Switches switches = drawSwitches();
  // The mode text is redrawn each pass because keys and clicks can change it.
  windows_.writeAt(kModeColumn, kModeRow, kModeTexts[static_cast<int>(mode_)], kStatusText);
  // The mouse takes precedence: the keyboard buffer is read only when the mouse produced no key
  // this pass.
  std::uint16_t key = mouse_.present() ? pollMouse() : 0;
  if (key == 0 && pc::bios::keyInBuffer(machine_)) key = pc::bios::readKey(machine_);
  if (key == 0) return true;
  handleKey(key, switches);
  // handleKey sees Esc too and ignores it; the pass then reports the end.
  return key != kEsc;
}

}  // namespace kostrand
