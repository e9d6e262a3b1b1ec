// Keys waiting on the host side until the machine can take them, as a keyboard holds what its
// computer has not read yet: typed, pasted and scripted keys go into the queue, and each chord
// goes to the keyboard controller only once the controller has handed on every byte before it
// and the BIOS key buffer (15 keys) has room for the key it makes. No key is dropped, however
// fast keys come or however long a program leaves them unread.
#pragma once

#include <deque>

#include "host/keys.h"
#include "host/session.h"
#include "pc/machine.h"

namespace host {

class KeyQueue final : public HostService {
 public:
  // How often a waiting queue looks whether the machine can take its next key.
  static constexpr pc::Ticks kRetryInterval = pc::milliseconds(1);

  explicit KeyQueue(pc::Machine& machine) : machine_(machine) {}

  // Queues a chord and hands it on at once when the machine can take it.
  void push(const Chord& chord);
  std::size_t waiting() const { return chords_.size(); }

  pc::Ticks service(pc::Ticks now) override;

 private:
  bool machineCanTakeKey() const;
  void handOn();

  pc::Machine& machine_;
  std::deque<Chord> chords_;
};

}  // namespace host
