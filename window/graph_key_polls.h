// Internal to the window: KeyWaiting's quick answer, inline for the programs
// that poll it in a tight loop. graph_window.h includes it at its end; no
// program uses these names (graph_key_polls.cpp keeps the counts).
#pragma once

#include "window/graph_window.h"
#include "window/key_queue.h"

// While keyPolls grants quick polls (never when the operations are traced,
// nor with no window open), an empty queue is answered here and the poll
// counted; every other case is KeyWaitingSlowly's.
struct KeyPolls {
  // Quick answers left: to polls of either kind, and to idle ones.
  long pollsLeft = 0;
  long idlePollsLeft = 0;
  // Both as last granted, and the empty polls in a row before that grant.
  long pollsGranted = 0;
  long idlePollsGranted = 0;
  long polls = 0;
  long idlePolls = 0;
  const KeyQueue* keys = nullptr;
};
extern KeyPolls keyPolls;
bool KeyWaitingSlowly(KeyPoll poll);

inline bool KeyWaiting(KeyPoll poll) {
  KeyPolls& p = keyPolls;
  if (p.pollsLeft > 0 && p.idlePollsLeft > 0 && p.keys->Empty()) [[likely]] {
    --p.pollsLeft;
    if (poll == KeyPoll::kIdle) {
      --p.idlePollsLeft;
    } else {
      // A run of idle polls starts again after this one.
      p.idlePolls = 0;
      p.idlePollsGranted = p.idlePollsLeft = kIdlePollsToWaitPoint - 1;
    }
    return false;
  }
  return KeyWaitingSlowly(poll);
}
