// Screen snapshots from the text video memory.
#include "pc/screen_snapshots.h"

#include "pc/devices/text_video.h"

namespace pc {

std::string ScreenSnapshot::text() const {
  std::string joined;
  for (const std::string& row : lines) {
    std::string line = row;
    // For an all-blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole
    // row is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    joined += line;
    joined += '\n';
  }
  // Removing trailing newlines drops the blank rows at the bottom; an all-blank screen gives an
  // empty string by the same wrap.
  joined.erase(joined.find_last_not_of('\n') + 1);
  return joined;
}

int ScreenSnapshot::rowOf(const std::string& text) const {
  for (std::size_t row = 0; row < lines.size(); ++row)
    if (lines[row].find(text) != std::string::npos) return static_cast<int>(row);
  return -1;
}

ScreenSnapshot ScreenSnapshots::now() const {
  ScreenSnapshot snapshot;
  snapshot.time = machine_.now();
  // With no text video component the snapshot has its time but no rows.
  if (const auto* video = machine_.find<TextVideo>()) {
    for (int row = 0; row < video->rows(); ++row) {
      snapshot.lines.push_back(video->rowText(row));
      snapshot.attributes.push_back(video->rowAttributes(row));
    }
  }
  return snapshot;
}

void ScreenSnapshots::takeAt(Ticks when) {
  // The event captures this, and it is kept in pending_ so that it lives until it fires and is
  // destroyed together with this object.
  auto event = std::make_unique<Event>(machine_.events(), [this] { taken_.push_back(now()); });
  // A time already passed is moved up to now, so the snapshot is taken at the next chance instead
  // of never.
  event->scheduleAt(when > machine_.now() ? when : machine_.now());
  pending_.push_back(std::move(event));
}

}  // namespace pc
