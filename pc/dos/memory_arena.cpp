// Walking, splitting and merging the memory control block chain.
#include "pc/dos/memory_arena.h"

#include <algorithm>

#include "pc/dos_calls.h"

namespace pc::dos {

namespace {
constexpr std::uint16_t kChainDamaged = 7;
// The segment where the upper memory area ends; no chain walk steps to or past it.
constexpr std::uint32_t kUpperEnd = 0xF000;
// Block type letters: 'M' has a successor and 'Z' ends the chain.
constexpr std::uint8_t kMiddle = 'M';
constexpr std::uint8_t kLast = 'Z';
// More blocks than a megabyte of one-paragraph blocks means the walk loops.
constexpr int kMaxBlocks = 0x10000;
}  // namespace

// With upper memory, the conventional free block ends one paragraph below conventionalTop and is
// marked last. A DOS-owned link block named SC then spans up to the upper area, followed by a free
// upper block up to F000h. Example: top A000h and 1000h upper paragraphs give upperStart_ E000h,
// and a link MCB at 9FFFh of 4000h paragraphs.
MemoryArena::MemoryArena(AddressSpace& memory, std::uint16_t firstMcb, std::uint16_t conventionalTop, std::uint16_t upperParagraphs)
    : memory_(memory), firstMcb_(firstMcb) {
  if (upperParagraphs != 0) {
    upperStart_ = static_cast<std::uint16_t>(kUpperEnd - upperParagraphs);
    linkMcb_ = static_cast<std::uint16_t>(conventionalTop - 1);
    // Marking this block last means upper memory starts out unlinked.
    writeBlock({firstMcb, kOwnerFree, static_cast<std::uint16_t>(linkMcb_ - firstMcb - 1), true});
    MemoryBlock link{linkMcb_, kOwnerDos, static_cast<std::uint16_t>(upperStart_ - linkMcb_ - 1), false};
    writeBlock(link);
    setName(link.segment(), "SC");
    writeBlock({upperStart_, kOwnerFree, static_cast<std::uint16_t>(kUpperEnd - upperStart_ - 1), true});
  } else {
    // Without upper memory, the whole range is one free block that is also the last.
    writeBlock({firstMcb, kOwnerFree, static_cast<std::uint16_t>(conventionalTop - firstMcb - 1), true});
  }
}

// MCB layout: type byte at 0, owner word at 1, size in paragraphs at 3. Any type other than 'Z'
// reads as not last.
MemoryBlock MemoryArena::readBlock(std::uint16_t mcb) const {
  std::uint32_t at = std::uint32_t{mcb} << 4;
  MemoryBlock b;
  b.mcb = mcb;
  b.last = memory_.read8(at) == kLast;
  b.owner = memory_.read16(at + 1);
  b.paragraphs = memory_.read16(at + 3);
  return b;
}

void MemoryArena::writeBlock(const MemoryBlock& block) {
  std::uint32_t at = std::uint32_t{block.mcb} << 4;
  memory_.write8(at, block.last ? kLast : kMiddle);
  memory_.write16(at + 1, block.owner);
  memory_.write16(at + 3, block.paragraphs);
}

void MemoryArena::setName(std::uint16_t segment, std::string_view name) {
  // segment names the data, so its MCB is the paragraph before it; the 8-byte name sits at offset
  // 8 and is padded with zeros.
  std::uint32_t at = (std::uint32_t{segment} << 4) - 16 + 8;
  for (std::size_t i = 0; i < 8; ++i) memory_.write8(static_cast<std::uint32_t>(at + i), i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
}

std::string MemoryArena::name(std::uint16_t segment) const {
  const std::uint32_t at = (std::uint32_t{segment} << 4) - 16 + 8;
  std::string result;
  for (std::uint32_t i = 0; i < 8; ++i) {
    const auto c = static_cast<char>(memory_.read8(at + i));
    // A name shorter than 8 bytes stops at its first zero.
    if (c == '\0') break;
    result.push_back(c);
  }
  return result;
}

void MemoryArena::setOwner(std::uint16_t segment, std::uint16_t owner) {
  // Writes the owner word of the MCB one paragraph before segment.
  memory_.write16((std::uint32_t{segment} << 4) - 16 + 1, owner);
}

// Follows the chain without changing it. A bad type byte, a step to F000h or beyond, or more than
// kMaxBlocks blocks all return false.
bool MemoryArena::read(std::uint16_t start, std::vector<MemoryBlock>& out) const {
  std::uint32_t mcb = start;
  for (int count = 0; count < kMaxBlocks; ++count) {
    std::uint8_t type = memory_.read8(mcb << 4);
    if (type != kMiddle && type != kLast) return false;
    MemoryBlock b = readBlock(static_cast<std::uint16_t>(mcb));
    out.push_back(b);
    if (b.last) return true;
    // The next MCB follows the block's data: one paragraph for the MCB plus the size.
    mcb += 1u + b.paragraphs;
    if (mcb >= kUpperEnd) return false;
  }
  return false;
}

// Works like read but merges runs of free blocks and writes the merged MCBs back. Example: free 10
// followed by free 5 becomes one free block of 16, and it takes the last flag of the block it
// absorbed.
bool MemoryArena::walk(std::uint16_t start, std::vector<MemoryBlock>& out) {
  std::uint32_t mcb = start;
  for (int count = 0; count < kMaxBlocks; ++count) {
    std::uint8_t type = memory_.read8(mcb << 4);
    if (type != kMiddle && type != kLast) return false;
    MemoryBlock b = readBlock(static_cast<std::uint16_t>(mcb));
    std::uint32_t next = mcb + 1 + b.paragraphs;
    // Merging stops at a used block, at the last block, or at F000h.
    while (!b.last && b.owner == kOwnerFree && next < kUpperEnd) {
      std::uint8_t nextType = memory_.read8(next << 4);
      if (nextType != kMiddle && nextType != kLast) return false;
      MemoryBlock n = readBlock(static_cast<std::uint16_t>(next));
      if (n.owner != kOwnerFree) break;
      b.paragraphs = static_cast<std::uint16_t>(b.paragraphs + 1 + n.paragraphs);
      b.last = n.last;
      writeBlock(b);
      next = mcb + 1 + b.paragraphs;
    }
    out.push_back(b);
    if (b.last) return true;
    if (next >= kUpperEnd) return false;
    mcb = next;
  }
  return false;
}

bool MemoryArena::walkAll(std::vector<MemoryBlock>& out) {
  bool linked = upperLinked();
  bool ok = walk(firstMcb_, out);
  // While upper memory is linked, the walk from firstMcb_ already passes through the link block
  // into it; only an unlinked upper area needs its own walk.
  if (upperStart_ && !linked) ok = walk(upperStart_, out) && ok;
  return ok;
}

std::vector<MemoryBlock> MemoryArena::blocks() const {
  std::vector<MemoryBlock> out;
  // A damaged chain yields an empty list rather than a partial one.
  if (!read(firstMcb_, out)) out.clear();
  return out;
}

bool MemoryArena::upperLinked() const {
  if (!linkMcb_) return false;
  std::vector<MemoryBlock> chain = blocks();
  // Linked means the link block is reachable from the first MCB; while unlinked, the block before
  // it carries 'Z' and the walk stops there.
  return std::any_of(chain.begin(), chain.end(), [&](const MemoryBlock& b) { return b.mcb == linkMcb_; });
}

std::uint16_t MemoryArena::setUpperLinked(bool on) {
  if (!linkMcb_) return kInvalidFunction;
  // The block that ends at the link block carries 'M' while linked and 'Z' while not.
  std::uint32_t mcb = firstMcb_;
  for (int count = 0; count < kMaxBlocks; ++count) {
    std::uint8_t type = memory_.read8(mcb << 4);
    if (type != kMiddle && type != kLast) return kChainDamaged;
    MemoryBlock b = readBlock(static_cast<std::uint16_t>(mcb));
    std::uint32_t next = mcb + 1 + b.paragraphs;
    // This is the block that ends at the link MCB; flipping its type joins or cuts the upper
    // chain.
    if (next == linkMcb_) {
      b.last = !on;
      writeBlock(b);
      return 0;
    }
    // Reaching the end of the chain, or stepping past the link MCB, means the chain no longer
    // meets it.
    if (b.last || next > linkMcb_) return kChainDamaged;
    mcb = next;
  }
  return kChainDamaged;
}

bool MemoryArena::setStrategy(std::uint16_t strategy) {
  // Bits 0-5 select the fit (0 first, 1 best, 2 last) and bits 6-7 the region (40h upper only, 80h
  // upper first). C0h and any high byte are refused.
  std::uint16_t fit = strategy & 0x3F;
  std::uint16_t region = strategy & 0xC0;
  if (fit > 2 || region == 0xC0 || (strategy & 0xFF00)) return false;
  strategy_ = strategy;
  return true;
}

// An exact fit takes the whole block; otherwise one paragraph goes to a new MCB. Example: 100 free
// and 30 asked: from the bottom, 30 stays at mcb and a free 69 follows at mcb+31; from the top,
// the free 69 stays at mcb and the new block sits at mcb+70.
void MemoryArena::claim(MemoryBlock block, std::uint16_t paragraphs, std::uint16_t owner, bool fromTop, std::uint16_t& segment) {
  if (block.paragraphs == paragraphs) {
    block.owner = owner;
    writeBlock(block);
    segment = block.segment();
    return;
  }
  std::uint16_t rest = static_cast<std::uint16_t>(block.paragraphs - paragraphs - 1);
  if (fromTop) {
    // The top block inherits the old last flag, since it now ends that range.
    MemoryBlock top{static_cast<std::uint16_t>(block.mcb + 1 + rest), owner, paragraphs, block.last};
    block.paragraphs = rest;
    block.last = false;
    writeBlock(block);
    writeBlock(top);
    segment = top.segment();
  } else {
    MemoryBlock tail{static_cast<std::uint16_t>(block.mcb + 1 + paragraphs), kOwnerFree, rest, block.last};
    block.paragraphs = paragraphs;
    block.owner = owner;
    block.last = false;
    writeBlock(block);
    writeBlock(tail);
    segment = block.segment();
  }
  // Clearing the name keeps a previous owner's name from showing for the new block.
  setName(segment, "");
}

ArenaResult MemoryArena::allocate(std::uint16_t paragraphs, std::uint16_t owner) {
  std::vector<MemoryBlock> chain;
  // Walking from firstMcb_ also merges free blocks, so the search sees whole free runs; upper
  // blocks appear only while linked.
  if (!walk(firstMcb_, chain)) return {0, kChainDamaged};
  std::uint16_t fit = strategy_ & 0x3;
  std::uint16_t region = strategy_ & 0xC0;
  // Upper-memory regions apply only when the link block is in the chain; otherwise they fall back
  // to the low-first search.
  bool linked = std::any_of(chain.begin(), chain.end(), [&](const MemoryBlock& b) { return b.mcb == linkMcb_ && linkMcb_; });

  auto pick = [&](bool upper) -> const MemoryBlock* {
    const MemoryBlock* chosen = nullptr;
    for (const auto& b : chain) {
      if (b.owner != kOwnerFree || b.paragraphs < paragraphs || isUpper(b) != upper) continue;
      // First fit stops at the first block large enough, best fit keeps the smallest, and last fit
      // keeps the last one seen.
      if (!chosen || fit == 2 || (fit == 1 && b.paragraphs < chosen->paragraphs)) chosen = &b;
      if (fit == 0) break;
    }
    return chosen;
  };
  const MemoryBlock* chosen = nullptr;
  if (region == 0x40 && linked) {
    chosen = pick(true);
  } else if (region == 0x80 && linked) {
    chosen = pick(true);
    if (!chosen) chosen = pick(false);
  } else {
    // Low memory first: conventional blocks come first in the chain, then the linked UMBs.
    for (const auto& b : chain) {
      if (b.owner != kOwnerFree || b.paragraphs < paragraphs) continue;
      if (!chosen || fit == 2 || (fit == 1 && b.paragraphs < chosen->paragraphs)) chosen = &b;
      if (fit == 0) break;
    }
  }
  // On failure the result carries the largest free block instead of a segment; under upper-only
  // while linked, only upper blocks count.
  if (!chosen) {
    std::uint16_t largest = 0;
    for (const auto& b : chain)
      if (b.owner == kOwnerFree && (region != 0x40 || !linked || isUpper(b))) largest = std::max(largest, b.paragraphs);
    return {largest, kInsufficientMemory};
  }
  std::uint16_t segment = 0;
  // Last fit carves its paragraphs from the top of the chosen block.
  claim(*chosen, paragraphs, owner, fit == 2, segment);
  return {segment, 0};
}

// Frees the block whose data starts at segment, but never the link block. Free neighbours are
// merged by the next walk, not here.
std::uint16_t MemoryArena::free(std::uint16_t segment) {
  std::vector<MemoryBlock> all;
  // walkAll also covers an unlinked upper area, so upper blocks can be freed either way.
  if (!walkAll(all)) return kChainDamaged;
  for (auto& b : all) {
    if (b.segment() != segment) continue;
    if (b.owner == kOwnerDos && b.mcb == linkMcb_) return kInvalidBlock;
    b.owner = kOwnerFree;
    writeBlock(b);
    return 0;
  }
  return kInvalidBlock;
}

ArenaResult MemoryArena::resize(std::uint16_t segment, std::uint16_t paragraphs) {
  std::vector<MemoryBlock> all;
  if (!walkAll(all)) return {0, kChainDamaged};
  for (std::size_t i = 0; i < all.size(); ++i) {
    MemoryBlock b = all[i];
    // Free blocks and the link block cannot be resized.
    if (b.segment() != segment || b.owner == kOwnerFree || b.mcb == linkMcb_) continue;
    // The block can grow over a free block right behind it.
    std::uint32_t room = b.paragraphs;
    // Example: a 20-paragraph block followed by a free 9 has room 30. Asking 25 leaves a free tail
    // of 4 at mcb+26; asking 31 fails and reports 30.
    bool nextFree = !b.last && i + 1 < all.size() && all[i + 1].mcb == b.mcb + 1 + b.paragraphs && all[i + 1].owner == kOwnerFree;
    if (nextFree) room += 1u + all[i + 1].paragraphs;
    if (paragraphs > room) return {static_cast<std::uint16_t>(room), kInsufficientMemory};
    bool last = nextFree ? all[i + 1].last : b.last;
    // Using all the room absorbs the free neighbour, together with its last flag.
    if (paragraphs == room) {
      b.paragraphs = paragraphs;
      b.last = last;
      writeBlock(b);
    } else {
      // The tail needs one paragraph for its MCB, so shrinking a block with no free neighbour by
      // one paragraph leaves a zero-paragraph free tail.
      MemoryBlock tail{static_cast<std::uint16_t>(b.mcb + 1 + paragraphs), kOwnerFree, static_cast<std::uint16_t>(room - paragraphs - 1), last};
      b.paragraphs = paragraphs;
      b.last = false;
      writeBlock(b);
      writeBlock(tail);
    }
    return {segment, 0};
  }
  return {0, kInvalidBlock};
}

void MemoryArena::freeOwnedBy(std::uint16_t owner) {
  std::vector<MemoryBlock> all;
  // The walk's result is ignored: blocks found before the walk stopped are still freed.
  walkAll(all);
  for (auto& b : all) {
    // The link block stays DOS's even if its owner matches.
    if (b.owner != owner || b.mcb == linkMcb_) continue;
    b.owner = kOwnerFree;
    writeBlock(b);
  }
}

}  // namespace pc::dos
