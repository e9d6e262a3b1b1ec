// DOS memory blocks: the chain of memory control blocks (MCBs) in the machine's address
// space, conventional memory and, linked in on request, the upper memory blocks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/address_space.h"

namespace pc::dos {

// An MCB is one paragraph before its block: 'M' or 'Z' (last), owner PSP (0 = free,
// 8 = DOS), size in paragraphs, and from DOS 4 on the owner's name in bytes 8-15.
struct MemoryBlock {
  std::uint16_t mcb = 0;  // segment of the control block; the block starts one paragraph later
  std::uint16_t owner = 0;
  std::uint16_t paragraphs = 0;
  bool last = false;
  std::uint16_t segment() const { return static_cast<std::uint16_t>(mcb + 1); }
};

struct ArenaResult {
  std::uint16_t segment = 0;  // the block given, or on failure the largest free block (paragraphs)
  std::uint16_t error = 0;
};

class MemoryArena {
 public:
  static constexpr std::uint16_t kOwnerFree = 0;
  static constexpr std::uint16_t kOwnerDos = 8;

  // Builds the chain: conventional memory from `firstMcb` up to `conventionalTop`, and when
  // `upperParagraphs` is not 0 a link block over the adapter area and the upper memory blocks
  // ending at segment 0xF000 (unlinked at start, as DOS boots).
  MemoryArena(AddressSpace& memory, std::uint16_t firstMcb, std::uint16_t conventionalTop, std::uint16_t upperParagraphs);

  std::uint16_t firstMcb() const { return firstMcb_; }

  // Allocation strategy (function 58h): bits 0-1 first/best/last fit, 0x40 upper only,
  // 0x80 upper first.
  std::uint16_t strategy() const { return strategy_; }
  bool setStrategy(std::uint16_t strategy);

  bool hasUpperMemory() const { return upperStart_ != 0; }
  bool upperLinked() const;
  std::uint16_t setUpperLinked(bool on);  // error code

  ArenaResult allocate(std::uint16_t paragraphs, std::uint16_t owner);
  std::uint16_t free(std::uint16_t segment);  // error code
  // Grows or shrinks a block in place; on failure `segment` holds the largest size possible.
  ArenaResult resize(std::uint16_t segment, std::uint16_t paragraphs);

  // Frees every block of `owner`, in conventional and upper memory.
  void freeOwnedBy(std::uint16_t owner);
  void setName(std::uint16_t segment, std::string_view name);
  // The owner name of the block at `segment`: up to 8 characters, ending at the first zero.
  std::string name(std::uint16_t segment) const;
  void setOwner(std::uint16_t segment, std::uint16_t owner);

  // The blocks of the chain as DOS walks it now; empty when the chain is damaged.
  std::vector<MemoryBlock> blocks() const;

 private:
  MemoryBlock readBlock(std::uint16_t mcb) const;
  void writeBlock(const MemoryBlock& block);
  // Walks the chain from `start`; false when damaged.
  bool read(std::uint16_t start, std::vector<MemoryBlock>& out) const;
  // The same, merging neighbouring free blocks on the way as DOS does before it allocates.
  bool walk(std::uint16_t start, std::vector<MemoryBlock>& out);
  // Every block DOS can reach for freeing: the chain, and the upper blocks while unlinked.
  bool walkAll(std::vector<MemoryBlock>& out);
  bool isUpper(const MemoryBlock& b) const { return upperStart_ != 0 && b.mcb >= upperStart_; }
  void claim(MemoryBlock block, std::uint16_t paragraphs, std::uint16_t owner, bool fromTop, std::uint16_t& segment);

  AddressSpace& memory_;
  std::uint16_t firstMcb_;
  std::uint16_t linkMcb_ = 0;     // the DOS block that spans the adapter area (0 without UMBs)
  std::uint16_t upperStart_ = 0;  // first upper memory MCB (0 without UMBs)
  std::uint16_t strategy_ = 0;
};

}  // namespace pc::dos
