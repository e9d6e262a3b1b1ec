// Settings from PCSIM_ variables: every value a user may give is understood, and a value that
// cannot be used is named in the error (the run then does not start).
#include <gtest/gtest.h>

#include "pc/settings.h"

namespace pc {
namespace {

// One environment gives every recognised variable a valid value, and each field is checked for its
// parsed form.
TEST(SettingsTest, GoodValuesAreTaken) {
  Settings s = Settings::fromEnvironment({{"PCSIM_CARD", "SB16"},
                                          {"PCSIM_SB_BASE", "0x240"},
                                          {"PCSIM_DSP_VERSION", "3.02"},
                                          {"PCSIM_VIDEO", "ega"},
                                          {"PCSIM_MOUSE", "off"},
                                          {"PCSIM_CONVENTIONAL_KB", "512"},
                                          {"PCSIM_UPPER_KB", "0"},
                                          {"PCSIM_HEAP_KB", "1024"},
                                          {"PCSIM_SOUND", "wav:out.wav"},
                                          {"PCSIM_WAV_RATE", "22050"},
                                          {"PCSIM_CLOCK", "fast"},
                                          {"PCSIM_TIMEOUT", "2.5"},
                                          {"PCSIM_UNATTENDED_ESC", "60"}});
  // An empty error string means every value was accepted.
  EXPECT_EQ(s.error, "");
  EXPECT_EQ(s.soundCard, SoundCardKind::soundBlaster16);
  EXPECT_EQ(s.soundBlasterBase, 0x240);
  // The dotted form "3.02" is stored as 0x302, the same value the hex form "0x302" gives below.
  EXPECT_EQ(s.dspVersion, 0x302);
  EXPECT_EQ(s.video, VideoAdapter::ega);
  EXPECT_FALSE(s.mouse);
  EXPECT_EQ(s.conventionalKb, 512u);
  EXPECT_EQ(s.upperKb, 0u);
  // PCSIM_HEAP_KB is given in kilobytes and stored in bytes, so 1024 becomes 1024 * 1024.
  EXPECT_EQ(s.programHeapBytes, 1024u * 1024u);
  EXPECT_EQ(s.sound, "wav:out.wav");
  EXPECT_EQ(s.wavRateHz, 22050u);
  EXPECT_EQ(s.clock, ClockMode::fast);
  EXPECT_EQ(s.timeoutSeconds, 2.5);
  EXPECT_EQ(s.unattendedEscSeconds, 60.0);
  EXPECT_EQ(Settings::fromEnvironment({{"PCSIM_DSP_VERSION", "0x201"}}).dspVersion, 0x201);
  // PCSIM_SOUND values are taken in any case and stored lower-case: "None" becomes "none".
  EXPECT_EQ(Settings::fromEnvironment({{"PCSIM_SOUND", "None"}}).sound, "none");
}

TEST(SettingsTest, DefaultsWithoutVariables) {
  // A variable without the PCSIM_ prefix is ignored, so every field keeps its default.
  Settings s = Settings::fromEnvironment({{"HOME", "/root"}});
  EXPECT_EQ(s.error, "");
  EXPECT_EQ(s.sound, "auto");
  EXPECT_EQ(s.clock, ClockMode::realtime);
  // No timeout is set by default, so the field tests false.
  EXPECT_FALSE(s.timeoutSeconds);
  EXPECT_EQ(s.unattendedEscSeconds, 3600.0);
}

// Each bad value, given on its own, must produce one message naming the variable, the value
// exactly as given and what is accepted. Numeric text that is out of range, such as 0 or 1e300
// seconds, gets the same message as text that is not a number at all.
TEST(SettingsTest, ValuesThatCannotBeUsedAreNamed) {
  struct Case {
    const char* name;
    const char* value;
    const char* error;
  } cases[] = {
      {"PCSIM_SOUND", "bogus", "PCSIM_SOUND: 'bogus' is not auto, none or wav:FILE"},
      {"PCSIM_SOUND", "wav:", "PCSIM_SOUND: 'wav:' is not auto, none or wav:FILE"},
      {"PCSIM_TIMEOUT", "abc", "PCSIM_TIMEOUT: 'abc' is not a number of seconds above 0"},
      {"PCSIM_TIMEOUT", "0", "PCSIM_TIMEOUT: '0' is not a number of seconds above 0"},
      {"PCSIM_TIMEOUT", "1e300", "PCSIM_TIMEOUT: '1e300' is not a number of seconds above 0"},
      {"PCSIM_CLOCK", "slow", "PCSIM_CLOCK: 'slow' is not realtime or fast"},
      {"PCSIM_CARD", "gus", "PCSIM_CARD: 'gus' is not one of sbpro, sb2, sb16, none"},
      {"PCSIM_SB_BASE", "0x22O", "PCSIM_SB_BASE: '0x22O' is not a number from 16 to 65520"},
      {"PCSIM_DSP_VERSION", "three", "PCSIM_DSP_VERSION: 'three' is not a version such as 3.02 or 0x302"},
      {"PCSIM_DSP_VERSION", "3.300", "PCSIM_DSP_VERSION: '3.300' is not a version such as 3.02 or 0x302"},
      {"PCSIM_VIDEO", "svga", "PCSIM_VIDEO: 'svga' is not one of vga, ega, cga, mda"},
      {"PCSIM_MOUSE", "maybe", "PCSIM_MOUSE: 'maybe' is not 1 or 0"},
      {"PCSIM_CONVENTIONAL_KB", "1024", "PCSIM_CONVENTIONAL_KB: '1024' is not a number from 64 to 640"},
      {"PCSIM_UPPER_KB", "-1", "PCSIM_UPPER_KB: '-1' is not a number from 0 to 192"},
      {"PCSIM_HEAP_KB", "4194304", "PCSIM_HEAP_KB: '4194304' is not a number from 0 to 4194303"},
      {"PCSIM_UNATTENDED_ESC", "never", "PCSIM_UNATTENDED_ESC: 'never' is not a number of seconds above 0"},
      {"PCSIM_WAV_RATE", "4000", "PCSIM_WAV_RATE: '4000' is not a number from 8000 to 96000"},
      {"PCSIM_CPU", "8086", "PCSIM_CPU: '8086' is not 286, 386 or 486"},
      {"PCSIM_DPMI", "dos4gw", "PCSIM_DPMI: 'dos4gw' is not none, real or v86"},
      {"PCSIM_DPMI_VERSION", "1", "PCSIM_DPMI_VERSION: '1' is not a version such as 0.90 or 1.0"},
      {"PCSIM_DPMI_VERSION", "0.100", "PCSIM_DPMI_VERSION: '0.100' is not a version such as 0.90 or 1.0"},
      {"PCSIM_DPMI_VM", "swap", "PCSIM_DPMI_VM: 'swap' is not 1 or 0"},
  };
  for (const Case& c : cases) {
    // On failure, the variable and value are printed next to the mismatch.
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    Settings s = Settings::fromEnvironment({{c.name, c.value}});
    EXPECT_EQ(s.error, c.error);
  }
  // The first bad value is the one named; the good ones are still taken.
  Settings s = Settings::fromEnvironment({{"PCSIM_CLOCK", "slow"}, {"PCSIM_SOUND", "bogus"}, {"PCSIM_VIDEO", "cga"}});
  // PCSIM_CLOCK is listed first in the input, yet PCSIM_SOUND is the one named. "First" therefore
  // follows the order in which the settings are checked, not the order of the environment entries.
  EXPECT_EQ(s.error, "PCSIM_SOUND: 'bogus' is not auto, none or wav:FILE");
  // A refused value does not stop the parse: the valid video setting is still applied.
  EXPECT_EQ(s.video, VideoAdapter::cga);
}

}  // namespace
}  // namespace pc
