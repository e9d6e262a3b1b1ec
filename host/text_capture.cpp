// In-memory text stream.
#include "host/text_capture.h"

namespace host {

void TextCapture::text(std::string_view characters, std::uint8_t attribute) {
  text_.append(characters);
  // One attribute is stored per byte, so attributes()[i] belongs to all()[i].
  attributes_.insert(attributes_.end(), characters.size(), attribute);
}

std::vector<std::string> TextCapture::lines() const {
  std::vector<std::string> out;
  std::string line;
  for (char c : text_) {
    if (c == '\r') continue;
    if (c == '\n') {
      out.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  // Text that ends with '\n' adds no empty last line.
  if (!line.empty()) out.push_back(line);
  return out;
}

}  // namespace host
