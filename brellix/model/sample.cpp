// Sample names, headers, data release and halving.
#include "brellix/model/sample.h"

#include <new>

namespace brellix {

namespace {
// Halving thresholds: a length of at least 129 bytes, and a loop that is absent or at least 2000
// bytes. Freed tails are rounded to the 8-byte granule.
constexpr std::uint32_t kHalveMinLength = 129;
constexpr std::uint32_t kHalveMinLoop = 2000;
constexpr std::uint32_t kGranule = 8;
}  // namespace

void releaseSampleBlocks(memory::MemoryPool& blocks, SampleHeader& header) {
  // Block sizes are derived from length, so this must run before length changes.
  blocks.release(header.data2, header.secondBlockBytes());
  blocks.release(header.data, header.firstBlockBytes());
}

Sample::~Sample() {
  releaseData();
  blocks_.disposeString(name_);
}

bool Sample::setName(std::string_view text) {
  blocks_.disposeString(name_);
  if (text.empty()) return true;
  name_ = blocks_.newString(text);
  return name_ != nullptr;
}

void Sample::releaseData() {
  if (!header_) return;
  releaseSampleBlocks(blocks_, *header_);
  header_->~SampleHeader();
  blocks_.release(header_, sizeof(SampleHeader));
}

bool Sample::setHeader(const SampleHeader* header) {
  // Passing the sample's own header does nothing; otherwise releaseData would free the header
  // before it is copied.
  if (header == header_) return true;  // already ours
  releaseData();
  if (!header) return true;
  SampleHeader given = *header;
  void* storage = blocks_.allocate(sizeof(SampleHeader));
  if (!storage) {
    releaseSampleBlocks(blocks_, given);
    return false;
  }
  header_ = new (storage) SampleHeader(given);
  // A zero numerator becomes 8192/8192, so the period is left unchanged.
  if (header_->rateNumerator == 0) {
    header_->rateNumerator = SampleHeader::kNeutralRate;
    header_->rateDenominator = SampleHeader::kNeutralRate;
  }
  if (settings_.halveLongSamples) halve();
  return true;
}

void Sample::halve() {
  SampleHeader* h = header_;
  if (!h || !h->data) return;
  if (h->length < kHalveMinLength || h->length > SampleHeader::kBlockBytes) return;
  if (h->loopLength != 0 && h->loopLength < kHalveMinLoop) return;

  const std::uint32_t half = h->length / 2;
  // Works in place because index i never passes 2i. Bytes 10 and 20 give 15, and -3 and -4 give
  // -3, because the division truncates toward zero. An odd final byte is dropped.
  for (std::uint32_t i = 0; i < half; ++i) h->data[i] = static_cast<std::int8_t>((h->data[2 * i] + h->data[2 * i + 1]) / 2);
  // Keep the halved bytes (rounded up to the pool's granule) and give the tail back.
  const std::uint32_t keep = (half + kGranule - 1) / kGranule * kGranule;
  if (keep < h->length) blocks_.free(h->data + keep, h->length - keep);
  h->length = half;
  h->loopStart /= 2;
  h->loopLength /= 2;
  // The played period is doubled, so the voice steps half as fast through the shorter data and the
  // pitch is kept.
  h->rateNumerator = static_cast<std::uint16_t>(h->rateNumerator * 2);
}

}  // namespace brellix
